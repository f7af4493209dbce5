/*
 * Keeps the program's settings: chooses the store's folder, computes defaults, reads rows into
 * fields and writes changes back. ensureInitialized() builds one Configuration, refresh() seeds
 * missing rows and reads the settings through read(), and instance() hands out the finished store.
 * Macros expand the settings table, and their kind argument decides whether a setting is written,
 * held in a field or merely checked. The saved queue takes a path of its own: refresh() may leave
 * it unread, and loadPlaybackState() later reads and parses it under a lock, while counters keep
 * older data from replacing newer.
 */
#include "app/core/configuration/configuration.h"

#include "app/localization/localization.h"
#include "app/project_info.h"
#include "platform/async.h"
#include "platform/memory_release.h"
#include "platform/private_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>
#include <QUuid>

#include <QCoroFuture>
#include <QCoroProcess>
#include <QtConcurrent/QtConcurrentRun>

#include <QLoggingCategory>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <sys/stat.h>
#include <type_traits>

using namespace configuration;

Q_LOGGING_CATEGORY(lcConfiguration, "sonarell.configuration")

namespace {

// Set only once every setting has been read.
std::unique_ptr<Configuration> s_instance;

// The start moves from notStarted to running and then to done or failed; there is no way back, so
// the store is built at most once per run. The state has no lock, so ensureInitialized() has to be
// called from one thread.
enum class Initialization { notStarted, running, done, failed };
Initialization s_initialization = Initialization::notStarted;
std::exception_ptr s_initializationFailure;

// An environment variable that is set and not empty.
std::optional<QString> environment(const char *name)
{
    // An unset variable and one set to nothing both arrive here as an empty string, so callers
    // fall through to their next source in either case.
    const QString value = qEnvironmentVariable(name);
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

const QString kFolderName = QStringLiteral(".Sonarell");

// A stored queue at least this long gives its passing memory back once
// written.
constexpr qsizetype kLongStoredQueue = 1000;

} // namespace

// ---------------------------------------------------------------------------
// Defaults

namespace {
ConfigurationDefaults buildDefaults(const std::optional<QStringList> &directories, std::exception_ptr directoriesError,
                                    const LocalizationData &language);
}

// Keeps m_keys in the order of first insertion with each key listed once; giving a key again
// replaces its value and leaves its place.
void ConfigurationDefaults::append(const QString &key, StoredValue value)
{
    if (!contains(key))
        m_keys.append(key);
    m_values.insert(key, std::move(value));
}

void ConfigurationDefaults::appendError(const QString &key, std::exception_ptr error)
{
    if (!contains(key))
        m_keys.append(key);
    m_errors.insert(key, error);
}

// An error recorded for a key wins over a value and is thrown again at the time of the lookup. A
// key with neither throws std::out_of_range. The reference points into this object, so it must not
// outlive the defaults.
const StoredValue &ConfigurationDefaults::value(const QString &key) const
{
    if (const auto error = m_errors.constFind(key); error != m_errors.constEnd())
        std::rethrow_exception(*error);
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        throw std::out_of_range("no default for " + key.toStdString());
    return *it;
}

QCoro::Task<ConfigurationDefaults> Configuration::getDefaults()
{
    // The computed defaults first; a music folder that cannot be found is
    // kept as an error, so that it only matters when its row is missing.
    std::optional<QStringList> directories;
    std::exception_ptr directoriesError;
    try {
        directories = co_await getDefaultMediaLibraryDirectories();
    } catch (...) {
        directoriesError = std::current_exception();
    }
    const LocalizationData language = co_await getDefaultLocalization();
    co_return buildDefaults(directories, directoriesError, language);
}

namespace {

ConfigurationDefaults buildDefaults(const std::optional<QStringList> &directories, std::exception_ptr directoriesError,
                                    const LocalizationData &language)
{
    // The C++ type of a value decides which member toEntryValues() fills: qint64(2) goes to the
    // integer, 28.0 to the double. A number of the wrong type would be stored under a type its
    // reader does not ask for. IDENTIFIER is new on each call; it stays stable because refresh()
    // seeds it only where no row exists.
    QHash<QString, StoredValue> values{
        {QStringLiteral("API_BASE_URL"), QString()},
        {QStringLiteral("API_KEY"), QString()},
        {QStringLiteral("DESKTOP_MEDIA_LIBRARY_FOLDERS_SCREEN_COLUMN_WIDTHS"), Codec<ColumnWidths>::encode({})},
        {QStringLiteral("DESKTOP_MEDIA_LIBRARY_TRACKS_SCREEN_COLUMN_WIDTHS"), Codec<ColumnWidths>::encode({})},
        {QStringLiteral("DESKTOP_NOW_PLAYING_BAR_COLOR_PALETTE"), true},
        {QStringLiteral("DESKTOP_NOW_PLAYING_CAROUSEL"), qint64(0)},
        {QStringLiteral("DESKTOP_NOW_PLAYING_LYRICS"), true},
        {QStringLiteral("DISCORD_RPC"), true},
        {QStringLiteral("IDENTIFIER"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
        {QStringLiteral("LASTFM_API_KEY"), QString()},
        {QStringLiteral("LASTFM_API_SECRET"), QString()},
        {QStringLiteral("LASTFM_SESSION"), Codec<LastfmSession>::encode(LastfmSession{})},
        {QStringLiteral("LOCALIZATION"), Codec<LocalizationData>::encode(language)},
        {QStringLiteral("LRC_FROM_DIRECTORY"), false},
        {QStringLiteral("LYRICS_VIEW_FOCUSED_FONT_SIZE"), 64.0},
        {QStringLiteral("LYRICS_VIEW_FOCUSED_LINE_HEIGHT"), 1.2},
        {QStringLiteral("LYRICS_VIEW_FONT_FAMILY"), QString()},
        {QStringLiteral("LYRICS_VIEW_TEXT_ALIGN"), Codec<LyricsTextAlign>::encode(LyricsTextAlign::start)},
        {QStringLiteral("LYRICS_VIEW_UNFOCUSED_FONT_SIZE"), 28.0},
        {QStringLiteral("LYRICS_VIEW_UNFOCUSED_LINE_HEIGHT"), 1.2},
        {QStringLiteral("MEDIA_LIBRARY_ADD_PLAYLIST_TO_NOW_PLAYING"), false},
        {QStringLiteral("MEDIA_LIBRARY_ALBUM_GROUPING_PARAMETERS"),
         Codec<medialibrary::AlbumGroupingParameters>::encode({medialibrary::AlbumGroupingParameter::album})},
        {QStringLiteral("MEDIA_LIBRARY_ALBUM_SORT_ASCENDING"), true},
        {QStringLiteral("MEDIA_LIBRARY_ALBUM_SORT_TYPE"), Codec<medialibrary::AlbumSortType>::encode(medialibrary::AlbumSortType::album)},
        {QStringLiteral("MEDIA_LIBRARY_ARTIST_IMAGES"), false},
        {QStringLiteral("MEDIA_LIBRARY_ARTIST_SORT_ASCENDING"), true},
        {QStringLiteral("MEDIA_LIBRARY_ARTIST_SORT_TYPE"), Codec<medialibrary::ArtistSortType>::encode(medialibrary::ArtistSortType::artist)},
        {QStringLiteral("MEDIA_LIBRARY_COVER_FALLBACK"), false},
        {QStringLiteral("MEDIA_LIBRARY_FOLDER_FILE_EXPLORER_VIEW_TYPE"), Codec<FileExplorerViewType>::encode(FileExplorerViewType::grid)},
        {QStringLiteral("MEDIA_LIBRARY_FOLDER_FILE_EXPLORER_SORT_TYPE"), Codec<FileExplorerSortType>::encode(FileExplorerSortType::name)},
        {QStringLiteral("MEDIA_LIBRARY_FOLDER_FILE_EXPLORER_SORT_ASCENDING"), true},
        {QStringLiteral("MEDIA_LIBRARY_FOLDER_FILE_EXPLORER_SHOW_HIDDEN_FILES"), false},
        {QStringLiteral("MEDIA_LIBRARY_GENRE_SORT_ASCENDING"), true},
        {QStringLiteral("MEDIA_LIBRARY_GENRE_SORT_TYPE"), Codec<medialibrary::GenreSortType>::encode(medialibrary::GenreSortType::genre)},
        {QStringLiteral("MEDIA_LIBRARY_MINIMUM_FILE_SIZE"), qint64(0)},
        {QStringLiteral("MEDIA_LIBRARY_PATH"), QStringLiteral("albums")},
        {QStringLiteral("MEDIA_LIBRARY_REFRESH_UPON_START"), false},
        {QStringLiteral("MEDIA_LIBRARY_TAG_READER_FALLBACK"), false},
        {QStringLiteral("MEDIA_LIBRARY_TRACK_SORT_ASCENDING"), true},
        {QStringLiteral("MEDIA_LIBRARY_TRACK_SORT_TYPE"), Codec<medialibrary::TrackSortType>::encode(medialibrary::TrackSortType::title)},
        {QStringLiteral("MEDIA_LIBRARY_VISIBLE_TABS"),
         Codec<MediaLibraryTabs>::encode({MediaLibraryTab::albums, MediaLibraryTab::tracks, MediaLibraryTab::artists,
                                          MediaLibraryTab::folders, MediaLibraryTab::playlists})},
        {QStringLiteral("MEDIA_PLAYER_PLAYBACK_STATE"), Codec<PlaybackState>::encode(PlaybackState{})},
        {QStringLiteral("MOBILE_MEDIA_LIBRARY_ALBUM_GRID_SPAN"), qint64(2)},
        {QStringLiteral("MOBILE_MEDIA_LIBRARY_ARTIST_GRID_SPAN"), qint64(3)},
        {QStringLiteral("MOBILE_MEDIA_LIBRARY_GENRE_GRID_SPAN"), qint64(3)},
        {QStringLiteral("MOBILE_NOTIFICATION_LYRICS_HIDDEN"), false},
        {QStringLiteral("MOBILE_NOW_PLAYING_RIPPLE"), true},
        {QStringLiteral("MOBILE_NOW_PLAYING_VOLUME_SLIDER"), true},
        {QStringLiteral("MPV_OPTIONS"), Codec<MpvOptions>::encode({})},
        {QStringLiteral("MPV_PATH"), QString()},
        {QStringLiteral("NOTIFICATION_LYRICS"), true},
        {QStringLiteral("NOW_PLAYING_AUDIO_FORMAT"), true},
        {QStringLiteral("NOW_PLAYING_DISPLAY_UPON_PLAY"), true},
        {QStringLiteral("NOW_PLAYING_START_MIX_AFTER_ENDING"), true},
        {QStringLiteral("THEME_ANIMATION_DURATION"), Codec<AnimationDuration>::encode(AnimationDuration{})},
        {QStringLiteral("THEME_MATERIAL_STANDARD"), qint64(2)},
        {QStringLiteral("THEME_MODE"), Codec<ThemeMode>::encode(ThemeMode::light)},
        {QStringLiteral("THEME_SYSTEM_COLOR_SCHEME"), false},
        {QStringLiteral("UPDATE_CHECK_AUTOMATIC"), true},
        {QStringLiteral("UPDATE_CHECK_VERSION"), QString::fromUtf8(project_info::kVersion)},
        {QStringLiteral("WINDOWS_TASKBAR_PROGRESS"), false},
    };
    if (directories)
        values.insert(QStringLiteral("MEDIA_LIBRARY_DIRECTORIES"), Codec<QStringList>::encode(*directories));

    ConfigurationDefaults defaults;
// Expanded once for each setting in the table, which fixes the order of the keys. A setting
// without an entry above stops the program through qFatal(), so a new setting needs its default
// here; MEDIA_LIBRARY_DIRECTORIES alone may lack one and carries its error instead.
#define SONARELL_CONFIGURATION_DEFAULT(KEY, name, Type, kind) \
    if (const auto it = values.constFind(QStringLiteral(#KEY)); it != values.constEnd()) \
        defaults.append(QStringLiteral(#KEY), *it); \
    else if (QStringLiteral(#KEY) == u"MEDIA_LIBRARY_DIRECTORIES") \
        defaults.appendError(QStringLiteral(#KEY), directoriesError); \
    else \
        qFatal("Configuration: no default for " #KEY);
    SONARELL_CONFIGURATION_SETTINGS(SONARELL_CONFIGURATION_DEFAULT)
#undef SONARELL_CONFIGURATION_DEFAULT
    return defaults;
}

} // namespace

// ---------------------------------------------------------------------------
// Directories

QString Configuration::normalize(const QString &path)
{
    // Works on the text alone: /home/me//Music/ becomes /home/me/Music, and symbolic links are not
    // resolved. Folders are compared as strings elsewhere, so both sides have to pass through here
    // first.
    return QDir::cleanPath(path);
}

QString Configuration::getDefaultDirectory()
{
    if (const auto config = environment("XDG_CONFIG_HOME"))
        return normalize(*config);
    if (const auto home = environment("HOME"))
        return normalize(*home);
    throw std::runtime_error("neither XDG_CONFIG_HOME nor HOME is set");
}

QString Configuration::getLegacyDefaultDirectory()
{
    if (const auto home = environment("HOME"))
        return normalize(*home);
    throw std::runtime_error("HOME is not set");
}

QString Configuration::chooseDirectory()
{
    if (const auto directory = environment("SONARELL_CACHE_DIRECTORY"))
        return *directory;
    const QString candidate = QDir(getDefaultDirectory()).filePath(kFolderName);
    const QString legacy = QDir(getLegacyDefaultDirectory()).filePath(kFolderName);
    // An existing folder under HOME wins over the one under XDG_CONFIG_HOME. With HOME=/home/me
    // and XDG_CONFIG_HOME=/home/me/.config, the store is in /home/me when its folder is already
    // there, otherwise in /home/me/.config.
    if (QFileInfo(legacy).isDir())
        return legacy;
    return candidate;
}

void Configuration::createDirectory(const QString &path)
{
    try {
        // The folder holds session keys: only its owner may enter it.
        platform::createPrivateDirectory(path);
    } catch (const std::exception &error) {
        platform::printError(QStringLiteral("Configuration"), error);
    }
}

// Expects a normalised folder, since it is compared with the normalised HOME as text. With
// HOME=/home/me, /home/me gives /home/me/Music, while /home/me/Audio comes back unchanged. Without
// HOME the folder is returned as it is.
QString Configuration::musicFolderBesideHome(const QString &folder)
{
    // Without a user-dirs file "xdg-user-dir MUSIC" answers the home folder:
    // scanning it would make every document a candidate for the library.
    const std::optional<QString> home = environment("HOME");
    if (!home || normalize(*home) != folder)
        return folder;
    const QString music = QDir(folder).filePath(QStringLiteral("Music"));
    if (!QDir().mkpath(music))
        qCWarning(lcConfiguration).noquote() << "The music folder" << music << "could not be created.";
    qCInfo(lcConfiguration).noquote() << "The music folder resolves to the home folder" << folder
                                      << "itself; the library uses" << music << "instead.";
    return music;
}

// Tries three sources in turn and returns a list with one folder from the first that answers; with
// none it throws, and getDefaults() keeps that error. The timeout applies to starting the program
// and again to waiting for its end, so the first source may take about twice that long.
QCoro::Task<QStringList> Configuration::getDefaultMediaLibraryDirectories(std::chrono::milliseconds timeout)
{
    // 1. The desktop's own answer. The program gets a fixed argument vector and
    // is stopped when it does not answer in time.
    try {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-user-dir"));
        if (program.isEmpty())
            throw std::runtime_error("xdg-user-dir is not installed");
        QProcess process;
        process.setProgram(program);
        process.setArguments(QStringList(QStringLiteral("MUSIC")));
        process.setStandardInputFile(QProcess::nullDevice());
        auto coProcess = qCoro(process);
        if (!co_await coProcess.start(QIODevice::ReadOnly, timeout))
            throw std::runtime_error("xdg-user-dir could not be started: " + process.errorString().toStdString());
        if (!co_await coProcess.waitForFinished(timeout)) {
            process.kill();
            // The blocking wait of up to one second gives the killed program time to end before
            // process, a local object, is destroyed.
            process.waitForFinished(1000);
            throw std::runtime_error("xdg-user-dir did not answer in time");
        }
        // A crash, a non-zero exit code or an empty answer is not reported: control leaves the
        // block and the next source is tried.
        if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0) {
            const QString output = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
            if (!output.isEmpty()) {
                QStringList found;
                found.append(musicFolderBesideHome(normalize(output)));
                co_return found;
            }
        }
    } catch (const std::exception &error) {
        platform::printError(QStringLiteral("Configuration: xdg-user-dir"), error);
    }
    // 2. The variable of the user-dirs convention.
    QStringList found;
    if (const auto music = environment("XDG_MUSIC_DIR")) {
        found.append(musicFolderBesideHome(normalize(*music)));
        co_return found;
    }
    // 3. The usual place.
    if (const auto home = environment("HOME")) {
        found.append(QDir(normalize(*home)).filePath(QStringLiteral("Music")));
        co_return found;
    }
    throw std::runtime_error("no default music folder: xdg-user-dir, XDG_MUSIC_DIR and HOME all failed");
}

// Looks for the full code first and settles for the language alone, taking the first entry in list
// order. For de_AT with a list of en_US and de_DE, the first pass finds nothing and the second
// returns de_DE. The locale "C" becomes language c without a country, so it skips the first pass.
// The locale's parts are put into the expected case; the entries' codes are compared as they
// stand.
std::optional<LocalizationData> Configuration::matchLocalization(const QList<LocalizationData> &languages,
                                                                 const QLocale &locale)
{
    // "de_DE", "de", "C": language part lower case, country part upper case.
    const QStringList parts = locale.name().split(QLatin1Char('_'));
    const QString language = parts.value(0).toLower();
    const QString country = parts.size() > 1 ? parts.value(1).toUpper() : QString();
    if (!country.isEmpty()) {
        const QString code = language + QLatin1Char('_') + country;
        for (const LocalizationData &entry : languages) {
            if (entry.code == code)
                return entry;
        }
    }
    for (const LocalizationData &entry : languages) {
        if (entry.code.section(QLatin1Char('_'), 0, 0) == language)
            return entry;
    }
    return std::nullopt;
}

QCoro::Task<LocalizationData> Configuration::getDefaultLocalization()
{
    try {
        const QList<LocalizationData> languages = co_await Localization::instance().values();
        if (const auto match = matchLocalization(languages, QLocale::system()))
            co_return *match;
    } catch (const std::exception &error) {
        platform::printError(QStringLiteral("Configuration: language list"), error);
    }
    co_return Localization::fallbackLanguage();
}

// ---------------------------------------------------------------------------
// The store

QCoro::Task<> Configuration::ensureInitialized()
{
    switch (s_initialization) {
    case Initialization::running: // the first call is still at work
    case Initialization::done:
        co_return;
    case Initialization::failed:
        // A failed start stays failed: nobody gets a store whose settings
        // were never read.
        std::rethrow_exception(s_initializationFailure);
    case Initialization::notStarted:
        break;
    }
    // Set before the first suspension: a call that arrives while refresh() is waiting sees running
    // and does not build a second store.
    s_initialization = Initialization::running;
    try {
        const QString directory = chooseDirectory();
        createDirectory(directory);
        auto store = std::make_unique<Configuration>(directory);
        // The saved queue is parsed when it is restored, not before the
        // window's first frame.
        store->deferPlaybackState();
        co_await store->refresh();
        s_instance = std::move(store);
        s_initialization = Initialization::done;
    } catch (...) {
        s_initializationFailure = std::current_exception();
        s_initialization = Initialization::failed;
        throw;
    }
}

bool Configuration::hasInstance()
{
    return s_instance != nullptr;
}

bool Configuration::isInitialized()
{
    return s_instance != nullptr;
}

Configuration &Configuration::instance()
{
    if (!s_instance)
        qFatal("Configuration::instance() used before Configuration::ensureInitialized() completed");
    return *s_instance;
}

// m_database is given m_directory, since the parameter has been moved from; members are
// initialised in the order of their declaration, so m_directory has to come first in the class.
Configuration::Configuration(QString directory)
    : m_directory(std::move(directory)), m_database(std::make_unique<Database>(m_directory))
{
}

Configuration::~Configuration() = default;

// Reads one row as the given type. The four plain types throw ConversionError when the database
// gives no value, which sends read() down its path for unreadable rows. Other types count as JSON
// and return the text unparsed, or an undefined value for a missing row, so there the refusal is
// left to Codec<T>::decode().
QCoro::Task<StoredValue> Configuration::fetch(QString key, qint64 type)
{
    const auto missing = [type] {
        static const char *const kinds[] = {"boolean", "integer", "double", "text"};
        // type indexes kinds directly, so the four plain codes of EntryType have to be 0 to 3 in
        // this order.
        return ConversionError(std::string("no ") + kinds[type] + " value is stored");
    };
    switch (type) {
    case EntryType::boolean:
        if (const auto value = co_await m_database->getBoolean(key))
            co_return StoredValue(*value);
        throw missing();
    case EntryType::integer:
        if (const auto value = co_await m_database->getInteger(key))
            co_return StoredValue(*value);
        throw missing();
    case EntryType::double_:
        if (const auto value = co_await m_database->getDouble(key))
            co_return StoredValue(*value);
        throw missing();
    case EntryType::string:
        if (const auto value = co_await m_database->getString(key))
            co_return StoredValue(*value);
        throw missing();
    default: {
        // A missing row reads as no value, which no JSON conversion accepts.
        // The text as stored, so that a reader can keep its order.
        const std::optional<QString> json = co_await m_database->getJsonText(key);
        if (!json)
            co_return StoredValue(QJsonValue(QJsonValue::Undefined));
        co_return StoredValue(JsonText{*json});
    }
    }
}

QString Configuration::unreadableCopyPath(const QString &key) const
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmsszzz"));
    return QDir(m_directory).filePath(QStringLiteral("%1.unreadable-%2.JSON").arg(key, stamp));
}

// Writes the row as indented JSON beside the store and returns the path. An empty string means
// that there was no row or that copying failed; the failure is printed here and not thrown, so
// that a full disk does not keep the caller from going on to a default.
QCoro::Task<QString> Configuration::keepUnreadable(QString key)
{
    try {
        const std::optional<Entry> entry = co_await m_database->getEntry(key);
        if (!entry)
            co_return QString();
        QString path = unreadableCopyPath(key);
        // Two copies within one millisecond would share a name, so a number from 2 upwards is
        // added after .JSON until the name is free.
        for (int n = 2; QFileInfo::exists(path); ++n)
            path = unreadableCopyPath(key) + QStringLiteral(".%1").arg(n);
        // The row may hold keys: only its owner may read the copy.
        QFile file(path);
        // The permissions go to open() so that the file has them from its creation rather than
        // being narrowed afterwards. NewOnly makes open() fail instead of overwriting a file that
        // appeared after the check above.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            throw std::runtime_error("cannot create " + path.toStdString() + ": " + file.errorString().toStdString());
        const QByteArray text = QJsonDocument(entry->toJson()).toJson(QJsonDocument::Indented);
        // QFile buffers its writes, so a full disk may show up at flush() and not at write(); both
        // are checked before the path is reported.
        if (file.write(text) != text.size() || !file.flush())
            throw std::runtime_error("cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
        co_return path;
    } catch (...) {
        platform::printError(QStringLiteral("Configuration: %1 cannot be copied aside").arg(key), std::current_exception());
    }
    co_return QString();
}

// Used after a full decode has failed; failure serves the printed message alone. No value comes
// back when the row is gone, cannot be fetched, holds no JSON or yields nothing to
// PlaybackState::salvage(); callers then use a default.
QCoro::Task<std::optional<PlaybackState>> Configuration::salvagePlaybackState(QString key, std::exception_ptr failure)
{
    // The queue items that still read are kept.
    std::optional<Entry> entry;
    try {
        entry = co_await m_database->getEntry(key);
    } catch (...) {
    }
    qsizetype saved = 0;
    std::optional<PlaybackState> salvaged =
        entry && entry->jsonValue ? PlaybackState::salvage(*entry->jsonValue, &saved) : std::nullopt;
    if (salvaged) {
        platform::printError(
            QStringLiteral("Configuration: %1 cannot be read whole; %2 queue items are kept").arg(key).arg(saved),
            failure);
    }
    co_return salvaged;
}

// Fetches the text that refresh() left in the file. Both callers hold m_playbackStateLoad, because
// the text and its store count have to be set as a pair. Afterwards either the text is waiting to
// be parsed, or the row has been read into the field as any other setting.
QCoro::Task<> Configuration::readUnparsedPlaybackState()
{
    // Cleared before the first wait, so one refresh() leads to at most one read, even if that read
    // fails.
    if (!std::exchange(m_playbackStateUnread, false))
        co_return;
    const QString key = QStringLiteral("MEDIA_PLAYER_PLAYBACK_STATE");
    // A set() still writing now may commit after the row is read: only the
    // stores made from here on are surely newer than what is read.
    const quint64 stores = m_playbackStateStores;
    std::optional<QString> text;
    try {
        text = co_await m_database->getUncheckedJsonText(key);
    } catch (...) {
    }
    if (text) {
        m_unparsedPlaybackState = std::move(text);
        m_unparsedPlaybackStateStores = stores;
        co_return;
    }
    // The row changed since refresh() looked at it: read (and handled) as
    // refresh() reads any setting.
    try {
        const ConfigurationDefaults defaults = co_await getDefaults();
        // mayDefer is false here: with deferral still switched on, read() would otherwise put the
        // row off again and return an empty state.
        PlaybackState state = co_await read<PlaybackState>(key, defaults, false);
        // A playback state stored meanwhile is the one the store holds.
        if (stores == m_playbackStateStores)
            m_mediaPlayerPlaybackState = std::move(state);
    } catch (...) {
        platform::printError(QStringLiteral("Configuration: %1 cannot be read").arg(key), std::current_exception());
    }
}

QCoro::Task<qsizetype> Configuration::unparsedPlaybackStateLength()
{
    auto loading = co_await m_playbackStateLoad.lock();
    co_await readUnparsedPlaybackState();
    co_return m_unparsedPlaybackState ? m_unparsedPlaybackState->size() : 0;
}

// Returns the saved queue, parsing it on the first call after a deferred refresh(). The text is
// moved out, decoded on a worker and, when that fails, copied aside and salvaged or replaced by an
// empty state. Later calls find no text and return the field.
QCoro::Task<PlaybackState> Configuration::loadPlaybackState(std::shared_ptr<const PlayableTexts> texts)
{
    // One at a time: the text is taken by the first, and the field holds
    // the state only once it has been parsed.
    auto loading = co_await m_playbackStateLoad.lock();
    co_await readUnparsedPlaybackState();
    if (!m_unparsedPlaybackState) {
        // A copy: QCoro's co_return moves from what it is given.
        PlaybackState stored = m_mediaPlayerPlaybackState;
        co_return stored;
    }
    const QString text = *std::exchange(m_unparsedPlaybackState, std::nullopt);
    // The count from before the text was read, not the current one: a store made between that read
    // and this call has to count as newer too.
    const quint64 stores = m_unparsedPlaybackStateStores;
    const QString key = QStringLiteral("MEDIA_PLAYER_PLAYBACK_STATE");
    // Parsed off the caller's thread; a failure comes back as its error.
    const auto parse = [](QString text, std::shared_ptr<const PlayableTexts> texts)
        -> std::pair<PlaybackState, std::exception_ptr> {
        // Read straight from the text when it is in its plain form.
        if (std::optional<PlaybackState> read = PlaybackState::fromStoredText(text, texts.get()))
            return {std::move(*read), nullptr};
        // The longer way through a full JSON document also takes forms that fromStoredText()
        // declines; an error from here decides that the row is unreadable.
        try {
            return {Codec<PlaybackState>::decode(StoredValue(Database::decodeJson(text))), nullptr};
        } catch (...) {
            return {PlaybackState{}, std::current_exception()};
        }
    };
    std::pair<PlaybackState, std::exception_ptr> parsed = co_await QtConcurrent::run(parse, text, texts);
    // The texts of a whole library: freed on a worker.
    if (texts)
        platform::releaseOnWorker(std::exchange(texts, {}));
    PlaybackState state = std::move(parsed.first);
    if (parsed.second) {
        const QString copy = co_await keepUnreadable(key);
        if (!copy.isEmpty())
            qCWarning(lcConfiguration).noquote()
                << QStringLiteral("Configuration: the stored %1 is kept in %2").arg(key, copy);
        if (std::optional<PlaybackState> salvaged = co_await salvagePlaybackState(key, parsed.second)) {
            state = std::move(*salvaged);
        } else {
            platform::printError(QStringLiteral("Configuration: %1 cannot be read, its default is used").arg(key),
                                 parsed.second);
            state = PlaybackState{};
        }
    }
    // A playback state stored since the text was read is newer than it.
    if (stores == m_playbackStateStores)
        m_mediaPlayerPlaybackState = state;
    co_return state;
}

// Turns a bad row into a usable value by trying, in turn, the stored row, for PlaybackState a
// salvaged queue, the default and at last T{}. The trouble is printed and not thrown, so one
// broken setting does not keep refresh() from reading the rest.
template<typename T>
QCoro::Task<T> Configuration::read(QString key, const ConfigurationDefaults &defaults, bool mayDefer)
{
    // C++ does not allow co_await inside a catch handler, so the error is carried out of it before
    // the row is copied and salvaged.
    std::exception_ptr failure;
    if constexpr (std::is_same_v<T, PlaybackState>) {
        if (m_deferPlaybackState && mayDefer) {
            // Not even its text now (megabytes for a long queue); a row that
            // is not even a JSON row is read (and handled) as any other.
            m_unparsedPlaybackState.reset();
            // Reset before the check, so that a repeated refresh() does not leave the text or the
            // flag of an earlier one behind.
            m_playbackStateUnread = false;
            try {
                m_playbackStateUnread = co_await m_database->hasJsonText(key);
            } catch (...) {
            }
            // The empty state is a placeholder in the field until loadPlaybackState() replaces it.
            // When the check fails or finds no JSON, the code below reads the row at once.
            if (m_playbackStateUnread)
                co_return T{};
        }
    }
    try {
        const StoredValue stored = co_await fetch(key, Codec<T>::type);
        co_return Codec<T>::decode(stored);
    } catch (...) {
        failure = std::current_exception();
    }
    // The row stays, and a copy of it is kept before anything replaces it.
    const QString copy = co_await keepUnreadable(key);
    if (!copy.isEmpty())
        qCWarning(lcConfiguration).noquote() << QStringLiteral("Configuration: the stored %1 is kept in %2").arg(key, copy);
    if constexpr (std::is_same_v<T, PlaybackState>) {
        if (std::optional<PlaybackState> salvaged = co_await salvagePlaybackState(key, failure))
            co_return std::move(*salvaged);
    }
    platform::printError(QStringLiteral("Configuration: %1 cannot be read, its default is used").arg(key), failure);
    try {
        co_return Codec<T>::decode(defaults.value(key));
    } catch (...) {
        platform::printError(QStringLiteral("Configuration: %1 has no default either").arg(key),
                             std::current_exception());
    }
    co_return T{};
}

// Seeds first, then reads: after the seeding a setting with a computed default has a row, so a
// first start does not run into missing values in read().
QCoro::Task<> Configuration::refresh()
{
    const ConfigurationDefaults defaults = co_await getDefaults();

    QList<EntryWrite> seeds;
    QStringList uncomputed;
    for (const QString &key : defaults.keys()) {
        try {
            const StoredValue &value = defaults.value(key);
            seeds.append(EntryWrite{key, typeOf(value), toEntryValues(value)});
        } catch (...) {
            uncomputed.append(key);
        }
    }
    co_await m_database->setValuesIfAbsent(std::move(seeds));
    // A default that could not be computed only matters when nothing is stored.
    for (const QString &key : std::as_const(uncomputed)) {
        // With a row in the file the missing default is of no account; without one refresh()
        // fails, and with it ensureInitialized().
        const std::optional<Entry> stored = co_await m_database->getEntry(key);
        if (!stored)
            (void)defaults.value(key); // rethrows why the default is missing
    }

    // Every setting from one read of the file; a row that does not read is
    // looked at again in the file (kept aside, salvaged).
    // The saved queue's row stays in the file when it is read later.
    co_await m_database->readAllRows(m_deferPlaybackState ? std::optional<QString>(QStringLiteral("MEDIA_PLAYER_PLAYBACK_STATE"))
                                                          : std::nullopt);
    // Drops the rows taken by readAllRows() when refresh() ends, by a return or by an exception,
    // so they are not held on past the reads below.
    struct ForgetRows
    {
        configuration::Database *database;
        ~ForgetRows() { database->forgetRows(); }
    } forgetRows{m_database.get()};
#define SONARELL_CONFIGURATION_READ_FIELD(KEY, name, Type) m_##name = co_await read<Type>(QStringLiteral(#KEY), defaults);
#define SONARELL_CONFIGURATION_READ_FIELD_FIELD SONARELL_CONFIGURATION_READ_FIELD
#define SONARELL_CONFIGURATION_READ_FIELD_SETTABLE SONARELL_CONFIGURATION_READ_FIELD
#define SONARELL_CONFIGURATION_READ_ONLY(KEY, name, Type) (void)co_await read<Type>(QStringLiteral(#KEY), defaults);
#define SONARELL_CONFIGURATION_READ_FIELD_ROW SONARELL_CONFIGURATION_READ_ONLY
#define SONARELL_CONFIGURATION_READ_FIELD_NONE SONARELL_CONFIGURATION_READ_ONLY
// kind is pasted onto the prefix and picks one of the macros above: FIELD and SETTABLE fill a
// field, ROW and NONE are read for the check and the value is dropped. A new kind needs its own
// macro in each of the three families (read, write, assign).
#define SONARELL_CONFIGURATION_READ(KEY, name, Type, kind) SONARELL_CONFIGURATION_READ_FIELD_##kind(KEY, name, Type)
    SONARELL_CONFIGURATION_SETTINGS(SONARELL_CONFIGURATION_READ)
}

QCoro::Task<> Configuration::set(ConfigurationChanges changes)
{
    // Every row is encoded first and all are written in one transaction; the
    // fields change only once it has been committed, so a failure leaves both
    // the store and memory as they were.
    QList<EntryWrite> writes;
    const auto append = [&writes](const QString &key, const StoredValue &value) {
        writes.append(EntryWrite{key, typeOf(value), toEntryValues(value)});
    };
    // The playback state holds the whole queue (100,000 items are tens of
    // megabytes of JSON): it is encoded on a worker thread, and one that a
    // newer write of it overtook is dropped (the newer one is written).
    if (changes.mediaPlayerPlaybackState) {
        // Each write takes the next number. If write 5 is still being encoded when write 6 begins,
        // 5 finds the counter at 6 and drops its state; its other changes are still stored.
        const quint64 write = ++m_playbackStateWrites;
        const auto encode = [](const PlaybackState &state) {
            const StoredValue value = Codec<PlaybackState>::encode(state);
            return EntryWrite{QStringLiteral("MEDIA_PLAYER_PLAYBACK_STATE"), typeOf(value), toEntryValues(value)};
        };
        EntryWrite encoded = co_await QtConcurrent::run(encode, *changes.mediaPlayerPlaybackState);
        if (write != m_playbackStateWrites)
            changes.mediaPlayerPlaybackState.reset();
        else
            writes.append(std::move(encoded));
    }
// PlaybackState is excluded because its row was encoded above; appending it here would encode the
// queue a second time, on the caller's thread.
#define SONARELL_CONFIGURATION_SET_WRITE(KEY, name, Type) \
    if (changes.name && !std::is_same_v<Type, PlaybackState>) \
        append(QStringLiteral(#KEY), Codec<Type>::encode(*changes.name));
#define SONARELL_CONFIGURATION_SET_NOTHING(KEY, name, Type)
#define SONARELL_CONFIGURATION_SET_FIELD_SETTABLE SONARELL_CONFIGURATION_SET_WRITE
#define SONARELL_CONFIGURATION_SET_FIELD_ROW SONARELL_CONFIGURATION_SET_WRITE
#define SONARELL_CONFIGURATION_SET_FIELD_FIELD SONARELL_CONFIGURATION_SET_NOTHING
#define SONARELL_CONFIGURATION_SET_FIELD_NONE SONARELL_CONFIGURATION_SET_NOTHING
// Kinds SETTABLE and ROW are written. For FIELD and NONE the macro expands to nothing, so
// ConfigurationChanges needs no member for them.
#define SONARELL_CONFIGURATION_SET(KEY, name, Type, kind) SONARELL_CONFIGURATION_SET_FIELD_##kind(KEY, name, Type)
    SONARELL_CONFIGURATION_SETTINGS(SONARELL_CONFIGURATION_SET)
    co_await m_database->setValues(std::move(writes));

    // The stored queue it replaces may hold the last references to a queue
    // that playback has left (100,000 items): they go on a worker.
    if (changes.mediaPlayerPlaybackState) {
        // The old state is moved out and not overwritten, since overwriting could free a whole
        // queue on this thread.
        PlaybackState replaced =
            std::exchange(m_mediaPlayerPlaybackState, std::move(*changes.mediaPlayerPlaybackState));
        // A moved-from value still counts as present in its optional; emptied, it cannot be
        // assigned to the field a second time by the macros below.
        changes.mediaPlayerPlaybackState.reset();
        // Counted after the commit, in contrast to m_playbackStateWrites. The deferred loading
        // compares this number and leaves the field alone when it has grown.
        ++m_playbackStateStores;
        if (!replaced.playables.isSharedWith(m_mediaPlayerPlaybackState.playables))
            platform::releaseOnWorker(std::move(replaced));
        // Writing a long queue's text took a passing hundred megabytes or
        // more (the text, its UTF-8 form, its check): the allocator would
        // keep them, idle, until the next write.
        if (m_mediaPlayerPlaybackState.playables.size() >= kLongStoredQueue)
            platform::FreedMemoryRelease::releaseAfterQuiet();
    }

#define SONARELL_CONFIGURATION_ASSIGN_FIELD(KEY, name, Type) \
    if (changes.name) \
        m_##name = std::move(*changes.name);
#define SONARELL_CONFIGURATION_ASSIGN_NOTHING(KEY, name, Type)
#define SONARELL_CONFIGURATION_ASSIGN_FIELD_SETTABLE SONARELL_CONFIGURATION_ASSIGN_FIELD
#define SONARELL_CONFIGURATION_ASSIGN_FIELD_ROW SONARELL_CONFIGURATION_ASSIGN_NOTHING
#define SONARELL_CONFIGURATION_ASSIGN_FIELD_FIELD SONARELL_CONFIGURATION_ASSIGN_NOTHING
#define SONARELL_CONFIGURATION_ASSIGN_FIELD_NONE SONARELL_CONFIGURATION_ASSIGN_NOTHING
#define SONARELL_CONFIGURATION_ASSIGN(KEY, name, Type, kind) SONARELL_CONFIGURATION_ASSIGN_FIELD_##kind(KEY, name, Type)
    // The fields are set before stored is emitted, so a directly connected listener reads the new
    // values.
    SONARELL_CONFIGURATION_SETTINGS(SONARELL_CONFIGURATION_ASSIGN)
    emit ConfigurationNotifier::instance().stored(this);
}

ConfigurationNotifier &ConfigurationNotifier::instance()
{
    static ConfigurationNotifier notifier;
    return notifier;
}

// Keeps the first of equal paths and the order: a, b, a becomes a, b. Each path is searched for in
// the result, which suits short lists of folders.
static QStringList withoutRepeats(const QStringList &paths)
{
    QStringList result;
    for (const QString &path : paths) {
        if (!result.contains(path))
            result.append(path);
    }
    return result;
}

// The configured folders, each normalised.
static QStringList normalizedAll(const QStringList &directories)
{
    QStringList paths;
    for (const QString &path : directories)
        paths.append(Configuration::normalize(path));
    return paths;
}

// Rewrites the whole list in normalised form: with /music stored, adding /music/ leaves one entry.
// The row is written even when the list stays the same, and stored is emitted.
QCoro::Task<> Configuration::addMediaLibraryDirectory(QString directory)
{
    QStringList paths = normalizedAll(m_mediaLibraryDirectories);
    paths.append(normalize(directory));
    ConfigurationChanges changes;
    changes.mediaLibraryDirectories = withoutRepeats(paths);
    co_await set(std::move(changes));
}

QCoro::Task<> Configuration::removeMediaLibraryDirectory(QString directory)
{
    QStringList paths = normalizedAll(m_mediaLibraryDirectories);
    paths.removeOne(normalize(directory));
    ConfigurationChanges changes;
    changes.mediaLibraryDirectories = withoutRepeats(paths);
    co_await set(std::move(changes));
}

// ---------------------------------------------------------------------------

namespace configuration {

// Fills exactly one member, chosen by the position of the held alternative, so the cases have to
// follow the order of types in StoredValue. An alternative added after the sixth would reach the
// default and make std::get throw std::bad_variant_access.
EntryValues toEntryValues(const StoredValue &value)
{
    EntryValues values;
    switch (value.index()) {
    case 0: values.booleanValue = std::get<bool>(value); break;
    case 1: values.integerValue = std::get<qint64>(value); break;
    case 2: values.doubleValue = std::get<double>(value); break;
    case 3: values.stringValue = std::get<QString>(value); break;
    case 4: values.jsonValue = std::get<QJsonValue>(value); break;
    default: values.jsonText = std::get<JsonText>(value).text; break;
    }
    return values;
}

} // namespace configuration
