#pragma once

#include "app/core/configuration/configuration_keys.h"
#include "app/core/configuration/database.h"
#include "app/core/configuration/stored_value.h"
#include "platform/async_mutex.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>

// The defaults of every setting in seeding order, in their stored form. A
// default that could not be computed holds the reason instead of a value.
class ConfigurationDefaults
{
public:
    void append(const QString &key, configuration::StoredValue value);
    void appendError(const QString &key, std::exception_ptr error);

    const QStringList &keys() const { return m_keys; }
    bool contains(const QString &key) const { return m_values.contains(key) || m_errors.contains(key); }
    // The default; rethrows the reason when it could not be computed, and
    // throws std::out_of_range for a key without a default.
    const configuration::StoredValue &value(const QString &key) const;

private:
    QStringList m_keys;
    QHash<QString, configuration::StoredValue> m_values;
    QHash<QString, std::exception_ptr> m_errors;
};

class Configuration;

// Tells whoever shows settings that a store has written some: stored()
// follows every successful Configuration::set, once its fields hold the new
// values, whoever started the write (a view, a hook, a detached task).
class ConfigurationNotifier : public QObject
{
    Q_OBJECT

public:
    static ConfigurationNotifier &instance();

signals:
    void stored(const Configuration *store);
};

// Named changes for Configuration::set: every field left empty is not touched.
struct ConfigurationChanges
{
#define SONARELL_CONFIGURATION_CHANGE_FIELD(KEY, name, Type) std::optional<Type> name;
#define SONARELL_CONFIGURATION_CHANGE_FIELD_FIELD(KEY, name, Type)
#define SONARELL_CONFIGURATION_CHANGE_FIELD_NONE(KEY, name, Type)
#define SONARELL_CONFIGURATION_CHANGE_FIELD_SETTABLE SONARELL_CONFIGURATION_CHANGE_FIELD
#define SONARELL_CONFIGURATION_CHANGE_FIELD_ROW SONARELL_CONFIGURATION_CHANGE_FIELD
#define SONARELL_CONFIGURATION_CHANGE(KEY, name, Type, kind) SONARELL_CONFIGURATION_CHANGE_FIELD_##kind(KEY, name, Type)
    SONARELL_CONFIGURATION_SETTINGS(SONARELL_CONFIGURATION_CHANGE)
};

// The user's settings: one typed field per setting, mirrored into one row of
// "Configuration.DB" in the configuration directory. Start-up reads every row
// once; afterwards the fields are served from memory and set() writes through.
class Configuration
{
public:
    // Time allowed to "xdg-user-dir" before it is stopped.
    static constexpr std::chrono::milliseconds xdgUserDirTimeout{5000};

    // Chooses the configuration directory, creates it when missing, creates the
    // store and reads every setting; the store becomes the instance only once
    // every setting has been read. Runs once per process: a later call returns
    // at once while the first one runs or after it succeeded, and throws the
    // first call's error again after it failed.
    static QCoro::Task<> ensureInitialized();
    // The instance made by ensureInitialized(); using it before that has
    // completed (or after it failed) is a programming error.
    static Configuration &instance();
    // Whether ensureInitialized() has completed, so that instance() may be used.
    static bool hasInstance();
    // The same as hasInstance().
    static bool isInitialized();

    // A store over the given directory (which must exist). refresh() fills it.
    explicit Configuration(QString directory);
    ~Configuration();
    Configuration(const Configuration &) = delete;
    Configuration &operator=(const Configuration &) = delete;

    const QString &directory() const { return m_directory; }
    configuration::Database &database() { return *m_database; }

    // Seeds a row for every setting that has none, then reads every setting
    // into its field. A value that cannot be read is printed and replaced by
    // its default for this run (the saved queue by what can be salvaged of
    // it); its row is kept as it is, and a copy of it goes to a file beside
    // the database (unreadableCopyPath), so that a later write of the setting
    // loses nothing.
    QCoro::Task<> refresh();

    // From here on refresh() keeps the text of the saved playback state
    // (the queue, possibly 100,000 items) unparsed: the playback state reads
    // as empty until loadPlaybackState() has parsed it on a worker thread.
    // The process's own store defers it, so that start-up does not wait for
    // the queue.
    void deferPlaybackState() { m_deferPlaybackState = true; }
    // The saved playback state: parsed on a worker thread when refresh()
    // left it unparsed (once; the field then holds it unless a set() of the
    // playback state stored one after the text was read from the file: that
    // one stays), else the field as it is.
    // A state that does not parse is handled as refresh() handles it (a copy
    // kept aside, the items that still read salvaged, else empty).
    // With texts, the items take the equal texts held there (the library's)
    // instead of new copies. A call made while another one still reads or
    // parses the text waits for it and answers the same state.
    QCoro::Task<PlaybackState> loadPlaybackState(std::shared_ptr<const PlayableTexts> texts = {});
    // The length of the stored text that loadPlaybackState() has still to
    // parse; 0 when there is none. Reads the text from the file (off the
    // caller's thread) when refresh() left it there.
    QCoro::Task<qsizetype> unparsedPlaybackStateLength();

    // Writes the row of every given field in one transaction, then assigns
    // the fields. A failed write throws and changes neither the store nor
    // any field.
    QCoro::Task<> set(ConfigurationChanges changes);

    // The folders with the given one appended (paths normalised, repeats
    // dropped) / the given one removed.
    QCoro::Task<> addMediaLibraryDirectory(QString directory);
    QCoro::Task<> removeMediaLibraryDirectory(QString directory);

    // The default of every setting, computed afresh (a new identifier, the
    // system language, the music folder).
    static QCoro::Task<ConfigurationDefaults> getDefaults();

    // Where the configuration directory is: SONARELL_CACHE_DIRECTORY as given;
    // else ".Sonarell" under the legacy parent when that folder exists; else
    // ".Sonarell" under the default parent. Throws std::runtime_error when HOME
    // is unset (and SONARELL_CACHE_DIRECTORY too).
    static QString chooseDirectory();
    // XDG_CONFIG_HOME when set, else HOME (normalised); throws when neither is.
    static QString getDefaultDirectory();
    // HOME (normalised); throws when unset.
    static QString getLegacyDefaultDirectory();
    // Creates the folder (mode 0700) and its missing parents; prints failures.
    static void createDirectory(const QString &path);

    // The music folder: "xdg-user-dir MUSIC" (stopped after timeout), else
    // XDG_MUSIC_DIR, else HOME/Music. A folder that is HOME itself becomes
    // HOME/Music (see musicFolderBesideHome). Throws std::runtime_error when
    // none can be formed.
    // The folder as it is, unless it is the home folder itself: then
    // HOME/Music, created when missing, and a line in the log saying so.
    static QString musicFolderBesideHome(const QString &folder);
    static QCoro::Task<QStringList> getDefaultMediaLibraryDirectories(
        std::chrono::milliseconds timeout = xdgUserDirTimeout);
    // The language of the system locale among the offered languages, else
    // en_US English.
    static QCoro::Task<LocalizationData> getDefaultLocalization();
    // The entry matching the locale's language and country, else the first
    // with the same language; none when nothing matches.
    static std::optional<LocalizationData> matchLocalization(const QList<LocalizationData> &languages,
                                                             const QLocale &locale);

    // Textual normalisation: ".", ".." and repeated separators resolved, no
    // trailing separator.
    static QString normalize(const QString &path);

#define SONARELL_CONFIGURATION_GETTER_FIELD(KEY, name, Type) \
    const Type &name() const { return m_##name; }
#define SONARELL_CONFIGURATION_GETTER_FIELD_FIELD SONARELL_CONFIGURATION_GETTER_FIELD
#define SONARELL_CONFIGURATION_GETTER_FIELD_SETTABLE SONARELL_CONFIGURATION_GETTER_FIELD
#define SONARELL_CONFIGURATION_GETTER_FIELD_ROW(KEY, name, Type)
#define SONARELL_CONFIGURATION_GETTER_FIELD_NONE(KEY, name, Type)
#define SONARELL_CONFIGURATION_GETTER(KEY, name, Type, kind) SONARELL_CONFIGURATION_GETTER_FIELD_##kind(KEY, name, Type)
    SONARELL_CONFIGURATION_SETTINGS(SONARELL_CONFIGURATION_GETTER)

private:
    // Reads one setting of field type T; falls back to the default on failure.
    template<typename T>
    // mayDefer: the saved playback state may be left unread (as
    // deferPlaybackState() asks); false reads it now whatever the store defers.
    QCoro::Task<T> read(QString key, const ConfigurationDefaults &defaults, bool mayDefer = true);
    QCoro::Task<configuration::StoredValue> fetch(QString key, qint64 type);
    // Writes the stored row of key, as it is, to a new file beside the
    // database; answers its path, or an empty text when there is no row or
    // it cannot be written.
    QCoro::Task<QString> keepUnreadable(QString key);
    // What can be salvaged of a playback state row that did not read.
    QCoro::Task<std::optional<PlaybackState>> salvagePlaybackState(QString key, std::exception_ptr failure);

public:
    // Where keepUnreadable puts a copy of the row of key: "<KEY>.unreadable-
    // <time>.JSON" in the configuration directory.
    QString unreadableCopyPath(const QString &key) const;

private:
    QString m_directory;
    std::unique_ptr<configuration::Database> m_database;
    // Counts the writes of the playback state asked for (encoded on a worker
    // thread, so a later one may be ready first).
    quint64 m_playbackStateWrites = 0;
    // Counts the playback states set() has stored and put in the field: a
    // state read from the file before one of them must not replace it.
    quint64 m_playbackStateStores = 0;
    bool m_deferPlaybackState = false;
    // The stored text of the playback state that refresh() left unparsed,
    // and m_playbackStateStores as it was when the text was read.
    std::optional<QString> m_unparsedPlaybackState;
    quint64 m_unparsedPlaybackStateStores = 0;
    // refresh() left that text in the file: it is read with the queue, after
    // the window's first frame, not with the other settings.
    bool m_playbackStateUnread = false;
    QCoro::Task<> readUnparsedPlaybackState();
    // Keeps a second reader of the stored playback state from taking the
    // empty field while the first one still reads or parses the text.
    platform::AsyncMutex m_playbackStateLoad;

#define SONARELL_CONFIGURATION_MEMBER_FIELD(KEY, name, Type) Type m_##name{};
#define SONARELL_CONFIGURATION_MEMBER_FIELD_FIELD SONARELL_CONFIGURATION_MEMBER_FIELD
#define SONARELL_CONFIGURATION_MEMBER_FIELD_SETTABLE SONARELL_CONFIGURATION_MEMBER_FIELD
#define SONARELL_CONFIGURATION_MEMBER_FIELD_ROW(KEY, name, Type)
#define SONARELL_CONFIGURATION_MEMBER_FIELD_NONE(KEY, name, Type)
#define SONARELL_CONFIGURATION_MEMBER(KEY, name, Type, kind) SONARELL_CONFIGURATION_MEMBER_FIELD_##kind(KEY, name, Type)
    SONARELL_CONFIGURATION_SETTINGS(SONARELL_CONFIGURATION_MEMBER)
};
