#pragma once

#include "platform/async_mutex.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <optional>

class QJSEngine;
class QQmlEngine;

namespace medialibrary {
class Artist;
class FileSystemMediaLibrary;
class MediaLibraryItem;
struct PlaylistEntry;
} // namespace medialibrary

// What one picture is of and how to find its file.
struct CoverSubject
{
    using GetFile = std::function<QCoro::Task<std::optional<QString>>()>;
    using GetFallbackFile = std::function<QCoro::Task<QString>()>;

    // The image key: the same text for the same picture.
    QString key;
    // The address of the track the picture belongs to (none for albums,
    // artists and genres): when a late real picture is found for the playing
    // address, the integrations and the colours are told.
    std::optional<QString> uri;
    // Finds the real picture; nothing while none exists.
    GetFile getFile;
    // The picture shown while there is none.
    GetFallbackFile getFallbackFile;
};

// Finds the files behind cover pictures and remembers them per image key.
//
// cover() answers at once with an image address
// ("image://cover/<percent-encoded key>?g=<generation>") that the "cover"
// image provider resolves: the file is looked up on the event loop under the
// key's lock, decoded off it. A key whose look-up gave the fallback picture is
// looked up again (at most four times, at least a second apart) when asked
// for later, so covers that appear after a scan replace it. reset()/clear()
// change the generation of the keys they forget, and revision announces it so
// that visible images ask again.
//
// The keys are kept in the order they were last asked for, at most
// capacity() of them: the least recently asked-for key beyond it is forgotten
// with everything found for it, except its generation (asked for again, it
// is looked up afresh under the same address unless it was reset). A key
// keeps only what its look-up needs (a track's address, not the track).
//
// Published to QML as the singleton `CoverResolver` of Sonarell.Utils.
class CoverResolver : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Changes whenever some key's address changed; bindings that build an
    // image address read it so that they are evaluated again.
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged FINAL)

public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // What the subjects' look-ups use of the rest of the application.
    struct Environment
    {
        // The library whose covers folder and database are searched; none:
        // every subject has no picture.
        medialibrary::FileSystemMediaLibrary *library = nullptr;
        // The default album picture.
        std::function<QCoro::Task<QString>()> defaultCoverFile;
        // An artist's picture (none while there is none) and the default
        // artist picture; unset: artists show the default album picture.
        std::function<QCoro::Task<std::optional<QString>>(const medialibrary::Artist &artist)> artistFile;
        std::function<QCoro::Task<QString>()> defaultArtistFile;
        // The setting that lets the library look beside the track.
        std::function<bool()> coverFallback;
        // The address of the current queue item; none with an empty queue.
        std::function<std::optional<QString>()> currentUri;
        // Makes the integrations publish the current item again.
        std::function<void()> resetIntegrations;
        // Has the colours taken again from the new cover.
        std::function<void()> resetPalette;
    };

    static constexpr int maxAttempts = 4;
    // Keys kept by default: many screens of rows and tiles.
    static constexpr int defaultCapacity = 4096;
    static constexpr std::chrono::seconds attemptInterval{1};
    static inline const QString providerName = QStringLiteral("cover");

    // No default constructor: QML (Qt 6.4) would build its own singleton
    // instead of calling create().
    explicit CoverResolver(QObject *parent);
    ~CoverResolver() override;

    // The process-wide resolver.
    static CoverResolver &instance();
    static CoverResolver *create(QQmlEngine *, QJSEngine *);

    void setEnvironment(Environment environment);
    void setClock(Clock clock);
    // At most this many keys are kept (at least one); fewer than now forgets
    // the least recently asked-for keys at once.
    void setCapacity(int capacity);
    int capacity() const { return m_capacity; }

    // The image key of a library item: its type name and value hash.
    static QString itemKey(const medialibrary::MediaLibraryItem &item);

    // The image address of an item, else an entry, else an address; throws
    // std::invalid_argument with none of them.
    QString cover(const medialibrary::MediaLibraryItem *item, const medialibrary::PlaylistEntry *entry = nullptr,
                  const std::optional<QString> &uri = std::nullopt);
    // The image address of any subject (a picture that must be found first).
    QString cover(CoverSubject subject);
    // For QML: the picture of a track address.
    Q_INVOKABLE QString coverForUri(const QString &uri);

    // The address that currently shows the key (no look-up started).
    Q_INVOKABLE QString address(const QString &key) const;
    // Counts the changes of the key's address.
    quint64 generation(const QString &key) const;

    // The loading steps: the key's file (the real picture or the fallback),
    // found under the key's lock. Fails for a key cover() never saw, when the
    // fallback cannot be had, and for an empty or unreadable file (whose key
    // is then forgotten, so that the next request looks it up again).
    QCoro::Task<QString> resolveFile(QString key);
    // The picture of a track address as the views show it, for the
    // integrations' art: the address is registered as cover() does, then
    // resolved as resolveFile() does; none when only the fallback picture
    // shows it. Fails as resolveFile() does.
    QCoro::Task<std::optional<QString>> resolveUriFile(QString uri);

    // The file the first look-up of the key found, or none.
    std::optional<QString> getFileImage(const QString &key) const;
    // Whether that file is the fallback picture.
    bool isFallback(const QString &key) const;
    // Looks the real picture up again when the key shows the fallback and
    // tries remain; onResolved runs when one was found. Never throws.
    QCoro::Task<> attemptToResolveIfFallback(QString key, CoverSubject::GetFile getFile,
                                             std::function<void()> onResolved);
    // Forgets the key's file (the attempt count stays) and changes its
    // address.
    void reset(const QString &key);
    // Forgets every key's file and changes every address.
    void clear();

    int revision() const { return m_revision; }
    // How many image keys are kept now.
    int registeredCount() const { return int(m_subjects.size()); }

signals:
    void revisionChanged();

private:
    CoverSubject subjectOf(const medialibrary::MediaLibraryItem *item, const medialibrary::PlaylistEntry *entry,
                           const std::optional<QString> &uri) const;
    std::function<void()> onResolvedFor(const std::optional<QString> &uri) const;
    // The key's file and whether it is the fallback picture.
    struct Resolution
    {
        QString file;
        bool fallback = false;
    };
    QCoro::Task<Resolution> resolve(QString key);
    void forget(const QString &key);
    void bump();
    std::chrono::steady_clock::time_point now() const;

    Environment m_environment;
    Clock m_clock;
    // A registered key: its look-ups, once asked for the address that shows
    // it now (emptied when the key's generation changes), and its place in
    // the order of use.
    struct Registered
    {
        CoverSubject subject;
        QString address;
        std::list<QString>::iterator use;
    };
    QString makeAddress(const QString &key) const;
    void dropAddress(const QString &key);
    // Marks the key as asked for now.
    void touch(Registered &registered);
    // Forgets the least recently asked-for keys beyond the capacity.
    void trim();

    QHash<QString, Registered> m_subjects;
    // The registered keys, the most recently asked-for first.
    std::list<QString> m_uses;
    int m_capacity = defaultCapacity;
    QHash<QString, QString> m_fileImages;
    QHash<QString, bool> m_fallbacks;
    QHash<QString, std::shared_ptr<platform::AsyncMutex>> m_fileLocks;
    QHash<QString, int> m_attemptCounts;
    QHash<QString, std::chrono::steady_clock::time_point> m_attemptTimestamps;
    QHash<QString, quint64> m_generations;
    quint64 m_clears = 0;
    int m_revision = 0;
};
