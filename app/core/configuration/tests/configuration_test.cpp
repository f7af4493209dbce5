/*
 * Exercises Configuration against real SQLite files in a temporary folder that is new for every
 * test and every data row. A test typically starts a store, changes settings through set() or by
 * raw SQL, and then compares the fields in memory, the rows in the file, or both; opening a second
 * store on the same folder shows what was really persisted. Store calls are coroutines, so plain
 * test slots drive them with waitFor(), while HeldPool keeps the workers busy where the order of
 * reading, parsing and storing matters. Defaults depend on HOME, the XDG variables and PATH, so
 * the environment is set before a store starts and restored after each test.
 */
#include "app/core/configuration/configuration.h"

#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>

#include "platform/memory_release.h"
#include "testing/held_pool.h"
#include "testing/wait_for.h"

#include <sqlite3.h>

#include <optional>

#include <sys/stat.h>

using namespace configuration;

// QTest::addColumn() accepts only types declared to Qt's meta-type system, and EntryValues is the
// type of a data column below. The macro specialises a Qt template, so it has to stand at global
// scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(EntryValues)
using namespace std::chrono_literals;


namespace {

// Waits for the store's saved playback state, noting when it came.
QCoro::Task<> loadInto(Configuration *store, PlaybackState *loaded, bool *done)
{
    *loaded = co_await store->loadPlaybackState();
    *done = true;
}

// Stores a playback state and raises the flag once the write has ended. The state is taken by
// value so that the coroutine frame owns it while suspended; store and done are plain pointers and
// must outlive the task. If set() throws, done stays as it was.
QCoro::Task<> setPlaybackState(Configuration *store, PlaybackState state, bool *done)
{
    // Members left unset in ConfigurationChanges leave their settings alone, so this writes the
    // playback state and nothing else.
    ConfigurationChanges changes;
    changes.mediaPlayerPlaybackState = std::move(state);
    co_await store->set(std::move(changes));
    *done = true;
}

// Sets or unsets environment variables for the life of the object.
class Environment
{
public:
    // Changes the variable for the whole process, child programs started later included, until
    // this object is destroyed.
    void set(const char *name, const QString &value)
    {
        // The old value has to be saved before the write; afterwards it could no longer be read
        // back.
        remember(name);
        qputenv(name, QFile::encodeName(value));
    }
    // Removes the variable altogether, which the code under test may treat differently from an
    // empty value.
    void unset(const char *name)
    {
        remember(name);
        qunsetenv(name);
    }
    // Puts back each remembered variable. An empty optional means that the variable did not exist
    // before, so it is removed again instead of being left behind as an empty string.
    ~Environment()
    {
        for (const auto &[name, value] : m_saved) {
            if (value)
                qputenv(name.constData(), *value);
            else
                qunsetenv(name.constData());
        }
    }

private:
    // Saves a variable's value the first time it is touched. Later calls for the same name return
    // early: if HOME is set by init() and again by a test, the value restored is the one from
    // before init(), not the one in between.
    void remember(const char *name)
    {
        for (const auto &saved : m_saved) {
            if (saved.first == name)
                return;
        }
        // qgetenv() answers an empty array both for an unset and for an empty variable, so the
        // presence check is what keeps the two apart for the destructor.
        m_saved.append({QByteArray(name), qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
    }
    // Holds each name at most once, so the order in which the destructor restores the entries does
    // not matter.
    QList<std::pair<QByteArray, std::optional<QByteArray>>> m_saved;
};

// The permission bits of a file or folder, or -1 when it cannot be examined. No real mode is
// negative, so a missing path can never compare equal to an expected mode.
int modeOf(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    // The mask drops the file type and the special bits: a regular file with st_mode 0100600 gives
    // 0600.
    return int(info.st_mode & 0777);
}

// Creates or replaces a file, making its parent folders first. A failure ends the program, because
// a test that went on without its prepared file would check something else than it claims.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    // QFile buffers the data; its destructor flushes and closes the file at the end of this
    // function, so callers can let another program read it straight away.
    file.write(content);
}

// Runs SQL on a file directly, as another program or a damaged disk would.
void execRaw(const QString &path, const QByteArray &sql)
{
    sqlite3 *db = nullptr;
    // Without SQLITE_OPEN_CREATE a wrong path is an error here instead of silently producing a
    // new, empty database.
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        qFatal("cannot open %s", qPrintable(path));
    char *error = nullptr;
    // sqlite3_exec() runs every statement in the text, so a trigger with its inner semicolons can
    // be passed whole. A refused statement is fatal, since the row would otherwise stay intact and
    // the test would run on undamaged data.
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error) != SQLITE_OK)
        qFatal("%s: %s", sql.constData(), error);
    sqlite3_close(db);
}

// The first row of a query as text, columns joined by "|".
QString queryRaw(const QString &path, const QByteArray &sql)
{
    sqlite3 *db = nullptr;
    // Opened read-only, so that looking at the file cannot create or alter it.
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *statement = nullptr;
    QStringList columns;
    // If the statement cannot be prepared or yields no row, the column list stays empty and the
    // function returns an empty string, which then fails the caller's comparison.
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(statement); ++i) {
            // SQLite converts the value to text, an integer 2 to "2" for example. The pointer is
            // valid only until the statement moves on or is finalized, so the text is copied into
            // a QString at once.
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, i));
            // SQLite answers a null pointer for SQL NULL. A text that reads "NULL" would look the
            // same here; tests that must tell storage classes apart ask for typeof() instead.
            columns.append(text ? QString::fromUtf8(text) : QStringLiteral("NULL"));
        }
    }
    // The statement has to go before the connection: sqlite3_close() refuses to close while a
    // prepared statement is left. Finalizing a null statement, as after a failed prepare, does
    // nothing.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return columns.join(QLatin1Char('|'));
}

// The whole content of a file. A file that cannot be opened gives an empty array, the same as an
// empty file.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A version 4 UUID in lower case without braces: the third group starts with the version digit 4,
// and the fourth with 8, 9, a or b, which marks the variant.
const QRegularExpression uuidPattern(
    QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));

} // namespace

// Qt Test calls init() before and cleanup() after every test function and every data row, so tests
// do not depend on each other's files or environment. The exception is Configuration::instance(),
// which lives as long as the process and is touched by a single test. Slots ending in _data fill
// the table for the slot of the same name.
class ConfigurationTest : public QObject
{
    Q_OBJECT

private:
    // Owns the temporary tree; every path below is inside it, and resetting the pointer deletes
    // the tree from disk.
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<Environment> m_env;
    QString m_home;
    // The folder named by the user-dirs file that init() writes, and therefore the expected
    // default media folder. It is a path only; init() does not create it.
    QString m_music;
    // The folder handed to the stores directly, bypassing Configuration::chooseDirectory().
    QString m_config;

    // Turns a path relative to the temporary tree into an absolute one without creating anything.
    QString path(const QString &relative) const { return QDir(m_root->path()).filePath(relative); }

    // Opens a store on m_config and waits for refresh(), which seeds the missing rows and reads
    // all settings into the fields. An exception from refresh() passes through waitFor() and fails
    // the calling test.
    std::unique_ptr<Configuration> start()
    {
        auto configuration = std::make_unique<Configuration>(m_config);
        testsupport::waitFor(configuration->refresh());
        return configuration;
    }

    // A store that leaves the saved playback state to loadPlaybackState().
    std::unique_ptr<Configuration> startDeferred()
    {
        auto configuration = std::make_unique<Configuration>(m_config);
        // This has to come before refresh(), because refresh() is the step that would otherwise
        // read the saved queue along with the other settings.
        configuration->deferPlaybackState();
        testsupport::waitFor(configuration->refresh());
        return configuration;
    }

    // A state that differs from PlaybackState{} in its index, items, volume, loop mode and
    // position (12.5 seconds), so that an empty or partly restored state cannot be mistaken for
    // it. The index counts from zero, so 2 is the last of the three items.
    static PlaybackState savedQueue()
    {
        return PlaybackState{
            .index = 2,
            .playables = {Playable{"/m/a.flac", "A", {"X"}, {"Album", "2020"}}, Playable{"/m/b.ogg", "B", {}, {}},
                          Playable{"/m/c.mp3", "C [live]", {"Y"}, {}}},
            .volume = 55.0,
            .loop = Loop::all,
            .position = std::chrono::microseconds(12500000),
        };
    }

    // Leaves the given state in the file for a later store. The database is closed before
    // returning, so the next store has to get the state from disk and not from this one's memory.
    void storeSavedQueue(const PlaybackState &state)
    {
        auto store = start();
        ConfigurationChanges changes;
        changes.mediaPlayerPlaybackState = state;
        testsupport::waitFor(store->set(std::move(changes)));
        testsupport::waitFor(store->database().close());
    }

    // Rewrites one row directly, as an older or damaged store would have it.
    void storeRaw(const QString &key, qint64 type, EntryValues values)
    {
        // Goes through Database alone, so none of the checks that Configuration makes on types and
        // ranges apply. It also works on a folder where no store has run yet, as
        // malformedValuesFallBackAndRowsStay() relies on.
        Database database(m_config);
        testsupport::waitFor(database.setValue(key, type, std::move(values)));
        testsupport::waitFor(database.close());
    }

private slots:
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        // Created before the first change, so that its records hold the environment the program
        // was started with.
        m_env = std::make_unique<Environment>();
        m_home = path("home");
        m_music = path("home/Tunes");
        m_config = path("config/.Sonarell");
        QDir().mkpath(m_home);
        // Stores are constructed on this folder without a call to createDirectory(), so it has to
        // exist beforehand.
        QDir().mkpath(m_config);
        m_env->set("HOME", m_home);
        m_env->set("XDG_CONFIG_HOME", path("xdg"));
        // Values from the session that runs the tests must not leak in: either of these two
        // variables would change the folders that the code under test picks.
        m_env->unset("XDG_MUSIC_DIR");
        m_env->unset("SONARELL_CACHE_DIRECTORY");
        // xdg-user-dir looks for this file below XDG_CONFIG_HOME and expands $HOME, so it answers
        // home/Tunes, which is m_music.
        writeFile(path("xdg/user-dirs.dirs"), "XDG_MUSIC_DIR=\"$HOME/Tunes\"\n");
    }
    void cleanup()
    {
        // The environment is restored first, so the variables never point into a tree that has
        // already been deleted.
        m_env.reset();
        m_root.reset();
    }

    // Writing a long queue takes a passing hundred megabytes and more for its
    // text at 100,000 items: the allocator is asked to give them back once
    // the writes have been quiet a while; a short queue asks for nothing.
    void longQueueWriteGivesItsMemoryBack()
    {
        auto store = start();
        PlaybackState state;
        // 999 items stay one below the length at which a write asks for the release. The single
        // item appended further down makes 1000 and crosses it, so the pair of writes pins the
        // limit from both sides.
        for (int i = 0; i < 999; ++i)
            state.playables.append(Playable{QStringLiteral("/m/%1.flac").arg(i), QStringLiteral("T"), {}, {}});
        // The counter belongs to the whole process and may already stand above zero, so the test
        // compares differences and not absolute values.
        const int releases = platform::FreedMemoryRelease::releases();
        bool done = false;
        testsupport::waitFor(setPlaybackState(store.get(), state, &done));
        QVERIFY(!platform::FreedMemoryRelease::pending());
        QCOMPARE(platform::FreedMemoryRelease::releases(), releases);
        state.playables.append(Playable{QStringLiteral("/m/last.flac"), QStringLiteral("T"), {}, {}});
        testsupport::waitFor(setPlaybackState(store.get(), state, &done));
        // Right after the long write the release is requested but not carried out yet, because it
        // waits for a quiet spell.
        QVERIFY(platform::FreedMemoryRelease::pending());
        // The event loop has to keep running for the delayed release to happen. Exactly one more
        // is expected, and the limit of 20 seconds leaves room for the quiet period.
        QTRY_COMPARE_WITH_TIMEOUT(platform::FreedMemoryRelease::releases(), releases + 1, 20000);
        // Giving memory back must not touch the state the store still holds.
        QCOMPARE(store->mediaPlayerPlaybackState().playables.size(), 1000);
    }

    // No text of the interface names a setting by its stored key: nothing in
    // the window can set a setting by that name (the credentials of the web
    // services among them), so a message says in words what is missing.
    void shownTextsNameNoSettingKey()
    {
        QFile file(QStringLiteral(":/assets/localizations/localizations/en_US.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject table = QJsonDocument::fromJson(file.readAll()).object();
        // Guards the loop below: a table that failed to parse would be empty, and the test would
        // pass without having looked at a single text.
        QVERIFY(table.size() > 100);
        QStringList keys;
// The settings macro calls this once per setting. Only the key is used, turned into a string, so a
// setting added to the table is covered here without any change.
#define SONARELL_SETTING_KEY_NAME(KEY, name, Type, kind) keys << QStringLiteral(#KEY);
        SONARELL_CONFIGURATION_SETTINGS(SONARELL_SETTING_KEY_NAME)
#undef SONARELL_SETTING_KEY_NAME
        QVERIFY(keys.contains(QStringLiteral("LASTFM_API_KEY")));
        // Checks each text against each key. QVERIFY2 leaves the function at the first match and
        // prints the text's own identifier with it.
        for (auto it = table.constBegin(); it != table.constEnd(); ++it) {
            const QString text = it.value().toString();
            for (const QString &key : std::as_const(keys)) {
                // The key must stand alone, with neither a capital letter nor an underscore next
                // to it. In a text with LASTFM_API_KEY the pattern for API_KEY does not match,
                // because an underscore comes before it; the pattern for the longer key does.
                const QRegularExpression named(QStringLiteral("(^|[^A-Z_])") + key + QStringLiteral("($|[^A-Z_])"));
                QVERIFY2(!named.match(text).hasMatch(), qPrintable(it.key() + QStringLiteral(": ") + text));
            }
        }
    }

    // Checks that the first start on an empty folder writes the defaults and shows them in the
    // fields, and that the second start takes its values from the rows instead of making new ones.
    void firstStartSeedsEveryRowAndSecondStartReadsThem()
    {
        auto first = start();
        // The file holds service credentials and a session key, so only its owner may read or
        // write it.
        QCOMPARE(modeOf(QDir(m_config).filePath("Configuration.DB")), 0600);

        // The rows themselves are checked against the table in seededRows.
        const ConfigurationDefaults defaults = testsupport::waitFor(Configuration::getDefaults());
        // This number follows the settings table, and seededRows() expects the same count of rows
        // in the file. Adding or removing a setting changes both places, as well as the rows of
        // seededRows_data().
        QCOMPARE(defaults.keys().size(), 62);
        QCOMPARE(defaults.keys().first(), "API_BASE_URL");
        QCOMPARE(defaults.keys().last(), "WINDOWS_TASKBAR_PROGRESS");

        // The fields hold the defaults.
        QVERIFY(uuidPattern.match(first->identifier()).hasMatch());
        QCOMPARE(first->apiBaseUrl(), "");
        QCOMPARE(first->apiKey(), "");
        QCOMPARE(first->lastfmApiKey(), "");
        QCOMPARE(first->lastfmApiSecret(), "");
        QCOMPARE(first->lastfmSession(), LastfmSession{});
        // Derived from the environment that init() prepared: the user-dirs file names home/Tunes.
        QCOMPARE(first->mediaLibraryDirectories(), QStringList{m_music});
        QCOMPARE(first->themeMode(), ThemeMode::light);
        QCOMPARE(first->themeMaterialStandard(), 2);
        QCOMPARE(first->themeAnimationDuration(), AnimationDuration{});
        QCOMPARE(first->lyricsViewTextAlign(), LyricsTextAlign::start);
        QCOMPARE(first->lyricsViewFocusedFontSize(), 64.0);
        QCOMPARE(first->lyricsViewUnfocusedLineHeight(), 1.2);
        // The genres tab is not among the defaults. It has the number 3 in the stored form, which
        // is why the seeded list reads [0,1,2,4,5].
        QCOMPARE(first->mediaLibraryVisibleTabs(),
                 (MediaLibraryTabs{MediaLibraryTab::albums, MediaLibraryTab::tracks, MediaLibraryTab::artists,
                                   MediaLibraryTab::folders, MediaLibraryTab::playlists}));
        QCOMPARE(first->mediaLibraryAlbumGroupingParameters(),
                 medialibrary::AlbumGroupingParameters{medialibrary::AlbumGroupingParameter::album});
        QCOMPARE(first->mediaLibraryAlbumSortType(), medialibrary::AlbumSortType::album);
        QCOMPARE(first->mediaLibraryTrackSortType(), medialibrary::TrackSortType::title);
        QCOMPARE(first->mediaLibraryFolderFileExplorerViewType(), FileExplorerViewType::grid);
        QCOMPARE(first->mediaLibraryPath(), "albums");
        QCOMPARE(first->mediaPlayerPlaybackState(), PlaybackState{});
        QCOMPARE(first->mpvOptions(), MpvOptions{});
        QCOMPARE(first->mobileMediaLibraryArtistGridSpan(), 3);
        QCOMPARE(first->updateCheckVersion(), "v0.3.22");
        QVERIFY(first->discordRpc());
        QVERIFY(!first->mediaLibraryRefreshUponStart());
        // The default language follows the system the test runs on, so only its presence can be
        // checked here.
        QVERIFY(!first->localization().code.isEmpty());
        const QString identifier = first->identifier();
        // Closed before the store goes, so the second start works on a finished file and not on an
        // open connection.
        testsupport::waitFor(first->database().close());
        first.reset();

        // The second start reads the rows: the identifier stays.
        auto second = start();
        // The identifier is random. Had the second start seeded the row again it would differ, so
        // equality proves that the stored row was read.
        QCOMPARE(second->identifier(), identifier);
        QCOMPARE(second->mediaLibraryDirectories(), QStringList{m_music});
    }

    // Changes settings of each stored kind in one call and follows them through three stages: the
    // fields of the same store, the fields of a new store on the same file, and the raw form in
    // the rows.
    void setWritesFieldsAndRows()
    {
        auto store = start();
        const PlaybackState state{
            .index = 1,
            .playables = {Playable{"/m/a.flac", "A", {"X"}, {"Album", "2020"}}, Playable{"/m/b.ogg", "B", {}, {}}},
            .rate = 1.5,
            .volume = 40.0,
            .shuffle = true,
            .loop = Loop::one,
            .replayGain = ReplayGain::track,
            .replayGainPreamp = 2.0,
            .crossfadeDuration = 6s,
        };
        const LocalizationData german{"de_DE", "Deutsch", "Deutschland"};
        // The designated initialisers have to follow the order in which ConfigurationChanges
        // declares its members, or the code does not compile. Members not named here stay unset,
        // and their settings keep their values.
        testsupport::waitFor(store->set({
            .desktopMediaLibraryTracksScreenColumnWidths = ColumnWidths{120.5, 300.0},
            .desktopNowPlayingCarousel = 2,
            .discordRpc = false,
            .lastfmSession = LastfmSession{"user", "session-key"},
            .localization = german,
            .lyricsViewFocusedFontSize = 48.0,
            .lyricsViewTextAlign = LyricsTextAlign::justify,
            .mediaLibraryAlbumGroupingParameters =
                medialibrary::AlbumGroupingParameters{medialibrary::AlbumGroupingParameter::year,
                                                      medialibrary::AlbumGroupingParameter::albumArtist},
            .mediaLibraryAlbumSortType = medialibrary::AlbumSortType::albumArtist,
            .mediaLibraryDirectories = QStringList{"/a", "/b"},
            .mediaLibraryMinimumFileSize = Q_INT64_C(5000000000),
            .mediaLibraryVisibleTabs = MediaLibraryTabs{MediaLibraryTab::genres, MediaLibraryTab::albums},
            .mediaPlayerPlaybackState = state,
            .themeAnimationDuration = AnimationDuration{0us, 0us, 0us},
            .themeMode = ThemeMode::dark,
            .updateCheckVersion = QStringLiteral("v1.0.0"),
        }));
        // Fields change at once.
        QCOMPARE(store->themeMode(), ThemeMode::dark);
        // Compared before anything is reopened: set() itself has to update the fields, without a
        // refresh().
        QCOMPARE(store->mediaPlayerPlaybackState(), state);
        testsupport::waitFor(store->database().close());
        store.reset();

        // From here on the values can come only from the file, since the store that set them is
        // gone.
        auto again = start();
        QCOMPARE(again->desktopMediaLibraryTracksScreenColumnWidths(), (ColumnWidths{120.5, 300.0}));
        QCOMPARE(again->desktopNowPlayingCarousel(), 2);
        QCOMPARE(again->discordRpc(), false);
        QCOMPARE(again->lastfmSession(), (LastfmSession{"user", "session-key"}));
        QCOMPARE(again->localization(), german);
        QCOMPARE(again->lyricsViewFocusedFontSize(), 48.0);
        QCOMPARE(again->lyricsViewTextAlign(), LyricsTextAlign::justify);
        QCOMPARE(again->mediaLibraryAlbumGroupingParameters(),
                 (medialibrary::AlbumGroupingParameters{medialibrary::AlbumGroupingParameter::year,
                                                        medialibrary::AlbumGroupingParameter::albumArtist}));
        QCOMPARE(again->mediaLibraryAlbumSortType(), medialibrary::AlbumSortType::albumArtist);
        QCOMPARE(again->mediaLibraryDirectories(), (QStringList{"/a", "/b"}));
        // Five billion does not fit into 32 bits, so this would come back changed if any step on
        // the way narrowed the number.
        QCOMPARE(again->mediaLibraryMinimumFileSize(), Q_INT64_C(5000000000));
        QCOMPARE(again->mediaLibraryVisibleTabs(), (MediaLibraryTabs{MediaLibraryTab::genres, MediaLibraryTab::albums}));
        QCOMPARE(again->mediaPlayerPlaybackState(), state);
        // Zero is a valid length and must not be taken for a missing value that falls back to the
        // default.
        QCOMPARE(again->themeAnimationDuration(), (AnimationDuration{0us, 0us, 0us}));
        QCOMPARE(again->themeMode(), ThemeMode::dark);
        QCOMPARE(again->updateCheckVersion(), "v1.0.0");
        // Untouched settings keep their values.
        QCOMPARE(again->mediaLibraryPath(), "albums");

        // Stored forms.
        auto &db = again->database();
        // Enumerations are stored as numbers: dark is 2 and light, the default, is 1. Files of
        // existing users hold these numbers, so the enumerators cannot be renumbered freely.
        QCOMPARE(testsupport::waitFor(db.getInteger("THEME_MODE")), std::optional<qint64>(2));
        // The list keeps the order it was set in: genres (3) before albums (0), not sorted.
        QCOMPARE(testsupport::waitFor(db.getJson("MEDIA_LIBRARY_VISIBLE_TABS")), std::optional<QJsonValue>(QJsonArray{3, 0}));
        // The six seconds of the crossfade are stored in microseconds, hence 6,000,000.
        QCOMPARE(testsupport::waitFor(db.getJson("MEDIA_PLAYER_PLAYBACK_STATE"))->toObject().value("crossfade_duration").toInteger(),
                 6000000);
        // The row holds exactly the text of toJsonText(), character for character. The tests that
        // replace or measure that text rely on this.
        QCOMPARE(testsupport::waitFor(db.getEntry("MEDIA_PLAYER_PLAYBACK_STATE"))->jsonValue,
                 std::optional<QString>(state.toJsonText()));
        QCOMPARE(testsupport::waitFor(db.getJson("THEME_ANIMATION_DURATION")),
                 std::optional<QJsonValue>(QJsonObject{{"fast", 0}, {"medium", 0}, {"slow", 0}}));
    }

    // Every other setting is read while the workers are all busy: the saved
    // queue waits for one of them, and comes whole with its current item and
    // position once one is free.
    void deferredSavedQueueIsParsedOnAWorker()
    {
        const PlaybackState state = savedQueue();
        storeSavedQueue(state);

        // Holds the workers before the store starts, which shows that the deferring start itself
        // needs none of them; otherwise startDeferred() would wait for ever.
        testsupport::HeldPool pool;
        auto store = startDeferred();
        QCOMPARE(store->mediaLibraryPath(), "albums");
        // Until the saved queue is loaded the store shows the empty state, not a partial one.
        QCOMPARE(store->mediaPlayerPlaybackState(), PlaybackState{});
        PlaybackState loaded;
        bool done = false;
        // A QCoro task starts running when it is called and continues up to its first wait, so the
        // load is already under way when this line ends.
        QCoro::Task<> loading = loadInto(store.get(), &loaded, &done);
        // Lets a result that had arrived be delivered. Without this, done could be false merely
        // because the event loop had not run.
        QCoreApplication::processEvents();
        QVERIFY(!done);
        QCOMPARE(store->mediaPlayerPlaybackState(), PlaybackState{});

        pool.release();
        // The result comes back through the event loop, which QTRY_VERIFY keeps running while it
        // waits.
        QTRY_VERIFY(done);
        QCOMPARE(loaded, state);
        QCOMPARE(loaded.index, qint64(2));
        QCOMPARE(loaded.position, std::chrono::microseconds(12500000));
        // The load also puts the state into the store, so the field and the returned value agree
        // from now on.
        QCOMPARE(store->mediaPlayerPlaybackState(), state);
        // Parsed once; a later call answers what the store holds.
        QCOMPARE(testsupport::waitFor(store->loadPlaybackState()), state);
    }

    // A second load while the first still parses (the root view's start run
    // twice) waits for it and answers the same queue. (Before, it answered
    // the empty state the store holds until the parse ends, and that empty
    // queue was restored and then stored over the saved one.)
    void secondLoadWaitsForTheFirst()
    {
        // Grows the queue from 3 to 303 items, so an answer that came too early or incomplete
        // shows in the item count as well.
        PlaybackState state = savedQueue();
        for (int i = 0; i < 300; ++i)
            state.playables << Playable{QStringLiteral("/m/track %1.flac").arg(i), QStringLiteral("Track %1").arg(i), {}, {}};
        storeSavedQueue(state);

        testsupport::HeldPool pool;
        auto store = startDeferred();
        PlaybackState first, second;
        bool firstDone = false, secondDone = false;
        // The first load has to reach its wait before the second one starts, otherwise the two
        // would not overlap in the intended order.
        QCoro::Task<> firstLoading = loadInto(store.get(), &first, &firstDone);
        QCoreApplication::processEvents();
        QCoro::Task<> secondLoading = loadInto(store.get(), &second, &secondDone);
        QCoreApplication::processEvents();
        QVERIFY(!firstDone);
        // On failure the message tells how many items the early answer held; 0 means that the
        // store's empty state was handed out.
        QVERIFY2(!secondDone, qPrintable(QStringLiteral("answered %1 items").arg(second.playables.size())));

        pool.release();
        // Both have to end once the workers are free: the second load must be woken by the end of
        // the first.
        QTRY_VERIFY(firstDone && secondDone);
        QCOMPARE(first, state);
        QCOMPARE(second.playables.size(), state.playables.size());
        QCOMPARE(second, state);
    }

    // The deferred queue's text (megabytes for a long queue) is not read with
    // the other settings: it is read from the file when the queue is loaded.
    // Its length is known once it is read; a row that is not JSON text is
    // read with the other settings as before.
    void deferredSavedQueueIsReadWhenLoaded()
    {
        const PlaybackState state = savedQueue();
        storeSavedQueue(state);
        auto store = startDeferred();
        QCOMPARE(store->mediaLibraryPath(), "albums");

        // Differs from the queue that was in the file when the store started, so the later
        // comparisons tell which of the two was read.
        const PlaybackState later{.index = 0, .playables = {Playable{"/m/later.flac", "Later", {}, {}}}};
        const QString file = QDir(m_config).filePath("Configuration.DB");
        QString literal = later.toJsonText();
        // A single quote inside an SQL text literal is written twice.
        literal.replace(QStringLiteral("'"), QStringLiteral("''"));
        // The row is replaced while the store is already running. A store that had read the text
        // during its start would now answer the old queue instead of this one.
        execRaw(file, QStringLiteral("UPDATE entries SET json = '%1' WHERE key = 'MEDIA_PLAYER_PLAYBACK_STATE'")
                          .arg(literal)
                          .toUtf8());

        // Asking for the length is what makes the store read the text. The length is counted in
        // QString's UTF-16 units, not in the bytes of the file.
        QCOMPARE(testsupport::waitFor(store->unparsedPlaybackStateLength()), later.toJsonText().size());
        QCOMPARE(testsupport::waitFor(store->loadPlaybackState()), later);
        QCOMPARE(store->mediaPlayerPlaybackState(), later);
        // Once the queue is parsed no unparsed text is left, so the length drops to 0.
        QCOMPARE(testsupport::waitFor(store->unparsedPlaybackStateLength()), 0);

        // A row without a text in its json column is no queue to defer.
        execRaw(file, "UPDATE entries SET json = NULL WHERE key = 'MEDIA_PLAYER_PLAYBACK_STATE'");
        testsupport::waitFor(store->database().close());
        store.reset();
        auto again = startDeferred();
        // With NULL in the json column there is no text to defer, so nothing counts as unparsed
        // even though the store was started in deferring mode.
        QCOMPARE(testsupport::waitFor(again->unparsedPlaybackStateLength()), 0);
        QCOMPARE(testsupport::waitFor(again->loadPlaybackState()), again->mediaPlayerPlaybackState());
    }

    // Two moments at which a newer state can overtake the saved one: while reading and parsing are
    // still open, and between the reading of the text and its parsing.
    void playbackStateStoredWhileParsingStays_data()
    {
        QTest::addColumn<bool>("textReadBefore");
        // The store and the parse race: either may end first.
        QTest::newRow("stored while the text is read and parsed") << false;
        // Start-up reads the text (for its length) a while before it parses
        // it; the store ends in between.
        QTest::newRow("stored after the text was read") << true;
    }

    // A playback state stored while the saved one is still being read or
    // parsed is the newer one: the late parse does not replace it, in memory
    // or in the file.
    void playbackStateStoredWhileParsingStays()
    {
        QFETCH(bool, textReadBefore);
        const PlaybackState state = savedQueue();
        storeSavedQueue(state);
        const PlaybackState newer{.index = 0, .playables = {Playable{"/m/new.flac", "New", {}, {}}}};

        // Only the racing case holds the workers. The other case waits for every step to end
        // before the next begins, which a held pool could prevent.
        std::optional<testsupport::HeldPool> pool;
        if (!textReadBefore)
            pool.emplace();
        auto store = startDeferred();
        PlaybackState loaded;
        bool loadedDone = false;
        bool setDone = false;
        if (textReadBefore) {
            // Forces the text into memory now, so the state stored next is newer than a text the
            // store already holds.
            QCOMPARE(testsupport::waitFor(store->unparsedPlaybackStateLength()), state.toJsonText().size());
            testsupport::waitFor(setPlaybackState(store.get(), newer, &setDone));
            QCOMPARE(store->mediaPlayerPlaybackState(), newer);
            // The load still answers the queue from the file, but it must not put it into the
            // store any more, as the checks below confirm for both cases.
            loaded = testsupport::waitFor(store->loadPlaybackState());
        } else {
            // The load begins before the write and neither is awaited, so when the pool is
            // released both are pending and may finish in either order.
            QCoro::Task<> loading = loadInto(store.get(), &loaded, &loadedDone);
            QCoro::Task<> setting = setPlaybackState(store.get(), newer, &setDone);
            pool->release();
            QTRY_VERIFY(loadedDone && setDone);
        }
        QCOMPARE(loaded, state);
        // The caller of loadPlaybackState() got the older queue, while the store keeps the newer
        // one. Code that uses the returned value must therefore not write it back without
        // thinking.
        QCOMPARE(store->mediaPlayerPlaybackState(), newer);
        testsupport::waitFor(store->database().close());
        store.reset();
        // A new store reads the file, which shows that the late parse did not overwrite the row
        // either.
        QCOMPARE(start()->mediaPlayerPlaybackState(), newer);
    }

    // This setting is checked through its row in the database and not through a field. The
    // playback state stands for the fields that must not change along with it.
    void setRowOnlyKey()
    {
        auto store = start();
        const auto before = store->mediaPlayerPlaybackState();
        testsupport::waitFor(store->set({.mobileNotificationLyricsHidden = true}));
        QCOMPARE(testsupport::waitFor(store->database().getBoolean("MOBILE_NOTIFICATION_LYRICS_HIDDEN")),
                 std::optional<bool>(true));
        QCOMPARE(store->mediaPlayerPlaybackState(), before);
    }

    // Each row puts one value into the file that its setting cannot accept: a wrong type code, a
    // number out of range, or JSON of the wrong shape.
    void malformedValuesFallBackAndRowsStay_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<qint64>("type");
        QTest::addColumn<EntryValues>("stored");

        QTest::newRow("theme mode out of range") << "THEME_MODE" << EntryType::integer << EntryValues{.integerValue = 7};
        QTest::newRow("theme mode negative") << "THEME_MODE" << EntryType::integer << EntryValues{.integerValue = -1};
        QTest::newRow("folders malformed json") << "MEDIA_LIBRARY_DIRECTORIES" << EntryType::json
                                                << EntryValues{.jsonValue = QJsonValue("not a list")};
        // One bad element spoils the whole list: "/a" is not kept on its own, and the default
        // folder is used.
        QTest::newRow("folders with a number") << "MEDIA_LIBRARY_DIRECTORIES" << EntryType::json
                                               << EntryValues{.jsonValue = QJsonArray{"/a", 5}};
        QTest::newRow("boolean stored as text") << "DISCORD_RPC" << EntryType::string
                                                << EntryValues{.stringValue = "true"};
        QTest::newRow("double stored as integer") << "LYRICS_VIEW_FOCUSED_FONT_SIZE" << EntryType::integer
                                                  << EntryValues{.integerValue = 64};
        // 2 to the power of 40 does not fit into 32 bits; simply cutting it down would give 0
        // instead of the default 2.
        QTest::newRow("integer too large for its field") << "THEME_MATERIAL_STANDARD" << EntryType::integer
                                                         << EntryValues{.integerValue = Q_INT64_C(1) << 40};
        QTest::newRow("language missing country") << "LOCALIZATION" << EntryType::json
                                                  << EntryValues{.jsonValue = QJsonObject{{"code", "en_US"}, {"name", "English"}}};
        QTest::newRow("session key number") << "LASTFM_SESSION" << EntryType::json
                                            << EntryValues{.jsonValue = QJsonObject{{"name", "u"}, {"key", 1}}};
        // Starts from a complete, valid state and spoils the loop mode alone, so no other field
        // can be the reason for the fallback.
        QTest::newRow("playback state loop unknown")
            << "MEDIA_PLAYER_PLAYBACK_STATE" << EntryType::json
            << EntryValues{.jsonValue = [] { auto o = PlaybackState{}.toJson(); o["loop"] = "twice"; return QJsonValue(o); }()};
        QTest::newRow("animation real") << "THEME_ANIMATION_DURATION" << EntryType::json
                                        << EntryValues{.jsonValue = QJsonObject{{"fast", 1.5}, {"medium", 1}, {"slow", 1}}};
        // Whole, but written as reals: only integers are lengths.
        QTest::newRow("animation whole real") << "THEME_ANIMATION_DURATION" << EntryType::json
                                              << EntryValues{.jsonText = R"({"fast":100.0,"medium":200,"slow":400})"};
        // Given as text because the spelling is the point: 2e2 equals 200, but it is not written
        // as an integer. Going through a QJsonValue could lose that difference.
        QTest::newRow("animation exponent") << "THEME_ANIMATION_DURATION" << EntryType::json
                                            << EntryValues{.jsonText = R"({"fast":100,"medium":2e2,"slow":400})"};
        QTest::newRow("animation negative") << "THEME_ANIMATION_DURATION" << EntryType::json
                                            << EntryValues{.jsonValue = QJsonObject{{"fast", -150}, {"medium", 300}, {"slow", 450}}};
        // The lengths are in milliseconds, so 10001 lies just one above the limit.
        QTest::newRow("animation beyond ten seconds") << "THEME_ANIMATION_DURATION" << EntryType::json
                                                      << EntryValues{.jsonValue = QJsonObject{{"fast", 150}, {"medium", 300}, {"slow", 10001}}};
        // The tabs are numbered 0 to 5, so 6 is the first number without a tab, and the valid 0
        // next to it does not save the list.
        QTest::newRow("tabs out of range") << "MEDIA_LIBRARY_VISIBLE_TABS" << EntryType::json
                                           << EntryValues{.jsonValue = QJsonArray{0, 6}};
        QTest::newRow("sort type out of range") << "MEDIA_LIBRARY_ALBUM_SORT_TYPE" << EntryType::integer
                                                << EntryValues{.integerValue = 4};
        QTest::newRow("mpv option not text") << "MPV_OPTIONS" << EntryType::json
                                             << EntryValues{.jsonValue = QJsonObject{{"volume-max", 150}}};
        QTest::newRow("widths with text") << "DESKTOP_MEDIA_LIBRARY_TRACKS_SCREEN_COLUMN_WIDTHS" << EntryType::json
                                          << EntryValues{.jsonValue = QJsonArray{1, "2"}};
        QTest::newRow("row-only key as text") << "MOBILE_NOTIFICATION_LYRICS_HIDDEN" << EntryType::string
                                              << EntryValues{.stringValue = "x"};
    }
    // Checks two promises at once: the unusable value is replaced by the default in memory, and
    // the row in the file stays as it was, so the program never destroys what it cannot read.
    void malformedValuesFallBackAndRowsStay()
    {
        QFETCH(QString, key);
        QFETCH(qint64, type);
        QFETCH(EntryValues, stored);
        storeRaw(key, type, stored); // seeding never overwrites it
        auto store = start();
        const auto entry = testsupport::waitFor(store->database().getEntry(key));
        QVERIFY(entry);
        QCOMPARE(entry->type, type);
        QCOMPARE(entry->integerValue, stored.integerValue);
        QCOMPARE(entry->stringValue, stored.stringValue);
        // The cases given as jsonText, and those for other columns, carry no jsonValue; for them
        // the comparison ends with the type and the scalar columns.
        if (stored.jsonValue)
            QCOMPARE(Database::decodeJson(*entry->jsonValue), *stored.jsonValue);

        // Fields of that key hold the defaults.
        QCOMPARE(store->themeMode(), ThemeMode::light);
        // Every case checks all of these fields, not just the damaged one, so a bad row that
        // disturbed the reading of its neighbours would show up too.
        QCOMPARE(store->mediaLibraryDirectories(), QStringList{m_music});
        QCOMPARE(store->discordRpc(), true);
        QCOMPARE(store->lyricsViewFocusedFontSize(), 64.0);
        QCOMPARE(store->themeMaterialStandard(), 2);
        QCOMPARE(store->lastfmSession(), LastfmSession{});
        QCOMPARE(store->mediaPlayerPlaybackState(), PlaybackState{});
        QCOMPARE(store->themeAnimationDuration(), AnimationDuration{});
        QCOMPARE(store->mediaLibraryVisibleTabs().size(), 5);
        QCOMPARE(store->mediaLibraryAlbumSortType(), medialibrary::AlbumSortType::album);
        QCOMPARE(store->mpvOptions(), MpvOptions{});
        QCOMPARE(store->desktopMediaLibraryTracksScreenColumnWidths(), ColumnWidths{});
        // The default language depends on the system, so the case with the missing country can
        // only check that a complete entry took its place.
        if (key == u"LOCALIZATION")
            QVERIFY(!store->localization().country.isEmpty());
    }

    // Every key, its type code and its default, as the settings are specified
    // (not as the code computes them). "@music" is the test's music folder,
    // "@uuid" a fresh version-4 UUID, "@language" the system language.
    void seededRows_data()
    {
        QTest::addColumn<QString>("key");
        // The code names the column that holds the value: 0 boolean, 1 integer, 2 double, 3
        // string, 4 json. seededRows() uses it as an index into its list of columns.
        QTest::addColumn<qint64>("type");
        QTest::addColumn<QString>("value"); // JSON text of the stored value

        // The key doubles as the name of the data row, so a failure names the setting and a single
        // setting can be run on its own.
        const auto row = [](const char *key, qint64 type, const char *value) {
            QTest::newRow(key) << QString::fromLatin1(key) << type << QString::fromUtf8(value);
        };
        row("API_BASE_URL", 3, R"("")");
        row("API_KEY", 3, R"("")"); // the web service's credential, blank: lookups stay off
        row("DESKTOP_MEDIA_LIBRARY_FOLDERS_SCREEN_COLUMN_WIDTHS", 4, "[]");
        row("DESKTOP_MEDIA_LIBRARY_TRACKS_SCREEN_COLUMN_WIDTHS", 4, "[]");
        row("DESKTOP_NOW_PLAYING_BAR_COLOR_PALETTE", 0, "true");
        row("DESKTOP_NOW_PLAYING_CAROUSEL", 1, "0");
        row("DESKTOP_NOW_PLAYING_LYRICS", 0, "true");
        row("DISCORD_RPC", 0, "true");
        row("IDENTIFIER", 3, "@uuid");
        row("LASTFM_API_KEY", 3, R"("")"); // Last.fm's credentials, blank: scrobbling stays off
        row("LASTFM_API_SECRET", 3, R"("")");
        row("LASTFM_SESSION", 4, R"({"name":"","key":""})");
        row("LOCALIZATION", 4, "@language");
        row("LRC_FROM_DIRECTORY", 0, "false");
        row("LYRICS_VIEW_FOCUSED_FONT_SIZE", 2, "64.0");
        row("LYRICS_VIEW_FOCUSED_LINE_HEIGHT", 2, "1.2");
        row("LYRICS_VIEW_FONT_FAMILY", 3, R"("")");
        row("LYRICS_VIEW_TEXT_ALIGN", 1, "4");
        row("LYRICS_VIEW_UNFOCUSED_FONT_SIZE", 2, "28.0");
        row("LYRICS_VIEW_UNFOCUSED_LINE_HEIGHT", 2, "1.2");
        row("MEDIA_LIBRARY_ADD_PLAYLIST_TO_NOW_PLAYING", 0, "false");
        row("MEDIA_LIBRARY_ALBUM_GROUPING_PARAMETERS", 4, "[0]");
        row("MEDIA_LIBRARY_ALBUM_SORT_ASCENDING", 0, "true");
        row("MEDIA_LIBRARY_ALBUM_SORT_TYPE", 1, "0");
        row("MEDIA_LIBRARY_ARTIST_IMAGES", 0, "false");
        row("MEDIA_LIBRARY_ARTIST_SORT_ASCENDING", 0, "true");
        row("MEDIA_LIBRARY_ARTIST_SORT_TYPE", 1, "0");
        row("MEDIA_LIBRARY_COVER_FALLBACK", 0, "false");
        row("MEDIA_LIBRARY_DIRECTORIES", 4, "@music");
        row("MEDIA_LIBRARY_FOLDER_FILE_EXPLORER_VIEW_TYPE", 1, "1");
        row("MEDIA_LIBRARY_FOLDER_FILE_EXPLORER_SORT_TYPE", 1, "0");
        row("MEDIA_LIBRARY_FOLDER_FILE_EXPLORER_SORT_ASCENDING", 0, "true");
        row("MEDIA_LIBRARY_FOLDER_FILE_EXPLORER_SHOW_HIDDEN_FILES", 0, "false");
        row("MEDIA_LIBRARY_GENRE_SORT_ASCENDING", 0, "true");
        row("MEDIA_LIBRARY_GENRE_SORT_TYPE", 1, "0");
        row("MEDIA_LIBRARY_MINIMUM_FILE_SIZE", 1, "0");
        row("MEDIA_LIBRARY_PATH", 3, R"("albums")");
        row("MEDIA_LIBRARY_REFRESH_UPON_START", 0, "false");
        row("MEDIA_LIBRARY_TAG_READER_FALLBACK", 0, "false");
        row("MEDIA_LIBRARY_TRACK_SORT_ASCENDING", 0, "true");
        row("MEDIA_LIBRARY_TRACK_SORT_TYPE", 1, "0");
        row("MEDIA_LIBRARY_VISIBLE_TABS", 4, "[0,1,2,4,5]");
        // The position is not among the stored members of an empty state. The objects are compared
        // whole, so a member added to the default form makes this row fail.
        row("MEDIA_PLAYER_PLAYBACK_STATE", 4,
            R"({"index":0,"playables":[],"rate":1.0,"pitch":1.0,"volume":100.0,"shuffle":false,"loop":"off",)"
            R"("replay_gain":"off","replay_gain_preamp":0.0,"crossfade_duration":0})");
        row("MOBILE_MEDIA_LIBRARY_ALBUM_GRID_SPAN", 1, "2");
        row("MOBILE_MEDIA_LIBRARY_ARTIST_GRID_SPAN", 1, "3");
        row("MOBILE_MEDIA_LIBRARY_GENRE_GRID_SPAN", 1, "3");
        row("MOBILE_NOTIFICATION_LYRICS_HIDDEN", 0, "false");
        row("MOBILE_NOW_PLAYING_RIPPLE", 0, "true");
        row("MOBILE_NOW_PLAYING_VOLUME_SLIDER", 0, "true");
        row("MPV_OPTIONS", 4, "{}");
        row("MPV_PATH", 3, R"("")");
        row("NOTIFICATION_LYRICS", 0, "true");
        row("NOW_PLAYING_AUDIO_FORMAT", 0, "true");
        row("NOW_PLAYING_DISPLAY_UPON_PLAY", 0, "true");
        row("NOW_PLAYING_START_MIX_AFTER_ENDING", 0, "true");
        row("THEME_ANIMATION_DURATION", 4, R"({"fast":150,"medium":300,"slow":450})");
        row("THEME_MATERIAL_STANDARD", 1, "2");
        row("THEME_MODE", 1, "1");
        row("THEME_SYSTEM_COLOR_SCHEME", 0, "false");
        row("UPDATE_CHECK_AUTOMATIC", 0, "true");
        row("UPDATE_CHECK_VERSION", 3, R"("v0.3.22")");
        row("WINDOWS_TASKBAR_PROGRESS", 0, "false");
    }
    // Looks at the file with plain SQLite after the store has closed it, so the layout on disk is
    // checked independently of the code that reads it back.
    void seededRows()
    {
        QFETCH(QString, key);
        QFETCH(qint64, type);
        QFETCH(QString, value);
        auto store = start();
        const QString file = QDir(m_config).filePath("Configuration.DB");
        testsupport::waitFor(store->database().close());
        // One row per key of the table, nothing else.
        QCOMPARE(queryRaw(file, "SELECT count(*) FROM entries"), QStringLiteral("62"));

        // The type code and, in the column it names, the value; the other
        // value columns are NULL.
        static const char *const columns[] = {"boolean", "integer", "double", "string", "json"};
        // typeof() tells the storage class, which a plain SELECT through queryRaw() would hide: it
        // shows the integer 1 and the text "1" alike.
        const QString row = queryRaw(file, QStringLiteral("SELECT type, typeof(boolean), typeof(integer), typeof(double), "
                                                          "typeof(string), typeof(json) FROM entries WHERE key = '%1'")
                                               .arg(key)
                                               .toUtf8());
        // The storage class expected for each type code. SQLite has no boolean class, so booleans
        // are integers as well.
        static const char *const classes[] = {"integer", "integer", "real", "text", "text"};
        // For THEME_MODE with type 1 this builds "1|null|integer|null|null|null": the code first,
        // then one entry per value column, with only the named column filled.
        QStringList expectedRow{QString::number(type)};
        for (int column = 0; column < 5; ++column)
            expectedRow.append(column == type ? QLatin1String(classes[column]) : QLatin1String("null"));
        QCOMPARE(row, expectedRow.join(QLatin1Char('|')));
        const QString stored = queryRaw(file, QStringLiteral("SELECT \"%1\" FROM entries WHERE key = '%2'")
                                                  .arg(QLatin1String(columns[type]), key)
                                                  .toUtf8());

        // The expected values include bare JSON such as true or "albums". Wrapping the text in
        // brackets makes it an array, which QJsonDocument parses, and the first element is the
        // value.
        const auto parsed = [](const QString &json) {
            return QJsonDocument::fromJson(QByteArray("[") + json.toUtf8() + "]").array().first();
        };
        if (value == u"@uuid") {
            QVERIFY2(uuidPattern.match(stored).hasMatch(), qPrintable(stored));
        } else if (value == u"@music") {
            QCOMPARE(parsed(stored), QJsonValue(QJsonArray{m_music}));
        } else if (value == u"@language") {
            const QJsonObject language = parsed(stored).toObject();
            // QJsonObject lists its keys in sorted order, so this does not depend on the order in
            // which they were stored.
            QCOMPARE(language.keys(), (QStringList{"code", "country", "name"}));
            // Only a system with the C locale has a known answer, the fallback to American
            // English. On other systems the three keys are all that can be expected.
            if (QLocale::system().name() == u"C")
                QCOMPARE(language, (QJsonObject{{"code", "en_US"}, {"name", "English"}, {"country", "United States"}}));
        } else if (type == 0) {
            QCOMPARE(stored, value == u"true" ? QStringLiteral("1") : QStringLiteral("0"));
        } else if (type == 3) {
            // The string column holds the bare text, while the expected value is written as JSON
            // with quotes, so the stored side is wrapped and the expected side is parsed.
            QCOMPARE(QJsonValue(stored), parsed(value));
        } else if (type == 4) {
            QCOMPARE(parsed(stored), parsed(value));
        } else {
            // Types 1 and 2 end up here. Comparing as numbers lets "64.0" in the table match
            // whatever spelling SQLite gives the stored value.
            QCOMPARE(stored.toDouble(), value.toDouble());
        }
    }

    // A damaged saved queue: a copy of the row goes beside the database
    // before anything can replace it, and the items that still read are
    // kept (none of text that is not JSON at all).
    void damagedSavedQueueIsKeptAndSalvaged_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<qint64>("index");
        QTest::addColumn<double>("volume");
        QTest::addColumn<bool>("deferred");
        // Three items of which the middle one has a number for its address and must be dropped.
        // The brackets in the last title lie inside a string, so salvaging must not take them for
        // the end of the list.
        const QString items = QString::fromLatin1(
            "[{\"uri\":\"/m/a.mp3\",\"title\":\"a\",\"subtitle\":[],\"description\":[]},"
            "{\"uri\":5,\"title\":\"b\",\"subtitle\":[],\"description\":[]},"
            "{\"uri\":\"/m/c.mp3\",\"title\":\"c [live]\",\"subtitle\":[\"X\"],\"description\":[]}]");
        // The placeholder takes the volume as raw text, so that a number no JSON parser accepts
        // can be put in.
        const QString rest = QString::fromLatin1(
            "\"rate\":1.0,\"pitch\":1.0,\"volume\":%1,\"shuffle\":false,\"loop\":\"all\","
            "\"replay_gain\":\"off\",\"replay_gain_preamp\":0.0,\"crossfade_duration\":0}");
        // The current item moves along with the salvage: index 2 pointed at c.mp3, and once the
        // middle item is dropped c.mp3 is at index 1. The row as a whole is JSON, so its volume of
        // 40 is kept.
        QTest::newRow("an item's address a number")
            << QStringLiteral("{\"index\":2,\"playables\":") + items + u',' + rest.arg(QStringLiteral("40.0"))
            << QStringList{"/m/a.mp3", "/m/c.mp3"} << qint64(1) << 40.0 << false;
        // 1e999 is too large for a double, so the text does not parse as a whole. The two good
        // items are still recovered from it, while the volume returns to its default of 100.
        QTest::newRow("a volume of 1e999 (not JSON)")
            << QStringLiteral("{\"index\":0,\"playables\":") + items + u',' + rest.arg(QStringLiteral("1e999"))
            << QStringList{"/m/a.mp3", "/m/c.mp3"} << qint64(0) << 100.0 << false;
        // The text ends inside the first item, so no complete item exists and the queue comes out
        // empty.
        QTest::newRow("cut off") << QStringLiteral("{\"index\":0,\"playables\":[{\"uri\":\"/m/a.mp3\",\"ti")
                                 << QStringList{}
                                 << qint64(0) << 100.0 << false;
        // The same three kinds of damage again with the deferring start, where the text is met by
        // loadPlaybackState() and not by refresh().
        QTest::newRow("parsed later: an item's address a number")
            << QStringLiteral("{\"index\":2,\"playables\":") + items + u',' + rest.arg(QStringLiteral("40.0"))
            << QStringList{"/m/a.mp3", "/m/c.mp3"} << qint64(1) << 40.0 << true;
        QTest::newRow("parsed later: a volume of 1e999 (not JSON)")
            << QStringLiteral("{\"index\":0,\"playables\":") + items + u',' + rest.arg(QStringLiteral("1e999"))
            << QStringList{"/m/a.mp3", "/m/c.mp3"} << qint64(0) << 100.0 << true;
        QTest::newRow("parsed later: cut off") << QStringLiteral("{\"index\":0,\"playables\":[{\"uri\":\"/m/a.mp3\",\"ti")
                                 << QStringList{}
                                 << qint64(0) << 100.0 << true;
    }
    void damagedSavedQueueIsKeptAndSalvaged()
    {
        QFETCH(QString, json);
        QFETCH(QStringList, kept);
        QFETCH(qint64, index);
        QFETCH(double, volume);
        QFETCH(bool, deferred);
        const QString file = QDir(m_config).filePath("Configuration.DB");
        {
            // A complete start first, so that the row exists and the UPDATE below has something to
            // change.
            auto seeded = start();
            testsupport::waitFor(seeded->database().close());
        }
        QString literal = json;
        literal.replace(QStringLiteral("'"), QStringLiteral("''"));
        execRaw(file, QStringLiteral("UPDATE entries SET json = '%1' WHERE key = 'MEDIA_PLAYER_PLAYBACK_STATE'")
                          .arg(literal).toUtf8());

        auto store = deferred ? startDeferred() : start();
        // In deferring mode the damage is discovered only here, so the salvage has not happened
        // before this call.
        if (deferred)
            testsupport::waitFor(store->loadPlaybackState());
        QStringList uris;
        for (const Playable &playable : store->mediaPlayerPlaybackState().playables)
            uris << playable.uri;
        QCOMPARE(uris, kept);
        QCOMPARE(store->mediaPlayerPlaybackState().index, index);
        QCOMPARE(store->mediaPlayerPlaybackState().volume, volume);
        // Fields of a row that is JSON still read.
        QCOMPARE(store->mediaPlayerPlaybackState().loop, volume == 40.0 ? Loop::all : Loop::off);

        // The close stores another state over the row; the copy stays.
        ConfigurationChanges changes;
        changes.mediaPlayerPlaybackState = PlaybackState{};
        testsupport::waitFor(store->set(std::move(changes)));
        // Part of the copy's name varies, so it is searched for by pattern. Exactly one may exist:
        // the later set() must not produce another.
        const QStringList copies =
            QDir(m_config).entryList({QStringLiteral("MEDIA_PLAYER_PLAYBACK_STATE.unreadable-*.JSON")}, QDir::Files);
        QCOMPARE(copies.size(), 1);
        QFile copy(QDir(m_config).filePath(copies.first()));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        // The copy holds a user's data like the database does, so the group and others must not be
        // able to read it.
        QCOMPARE(copy.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        const QJsonObject row = QJsonDocument::fromJson(copy.readAll()).object();
        QCOMPARE(row.value("key").toString(), QStringLiteral("MEDIA_PLAYER_PLAYBACK_STATE"));
        // The damaged text is kept as a string inside the copy's own JSON. That way even text that
        // is not JSON survives unchanged and can be compared exactly.
        QCOMPARE(row.value("jsonValue").toString(), json);
    }

    // A value of another storage class than its column's: the default is
    // used with a message, and the row is kept as it is.
    void wrongStorageClassFallsBack_data()
    {
        // SQLite lets a column hold values of a class other than the one it is meant for, and each
        // row makes use of this. The literal column is raw SQL, hence the quotes inside some of
        // the values.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("literal");
        QTest::addColumn<QString>("storageClass");
        QTest::newRow("text in the integer column") << "THEME_MATERIAL_STANDARD" << "integer" << "'abc'" << "text";
        QTest::newRow("huge real in the integer column") << "MEDIA_LIBRARY_MINIMUM_FILE_SIZE" << "integer" << "1e300" << "real";
        QTest::newRow("fraction in the integer column") << "MOBILE_MEDIA_LIBRARY_ALBUM_GRID_SPAN" << "integer" << "3.5" << "real";
        QTest::newRow("text NaN in the double column") << "LYRICS_VIEW_FOCUSED_FONT_SIZE" << "double" << "'NaN'" << "text";
        // SQLite has no word for infinity; a literal too large for a double such as 9e999 becomes
        // infinite. Its class is still real, so checking the class alone would let it through.
        QTest::newRow("infinite font size") << "LYRICS_VIEW_UNFOCUSED_FONT_SIZE" << "double" << "9e999" << "real";
        QTest::newRow("negative infinite line height") << "LYRICS_VIEW_FOCUSED_LINE_HEIGHT" << "double" << "-9e999" << "real";
        QTest::newRow("blob in the string column") << "MEDIA_LIBRARY_PATH" << "string" << "x'00ff'" << "blob";
        QTest::newRow("blob in the json column") << "MPV_OPTIONS" << "json" << "x'7b7d'" << "blob";
    }
    void wrongStorageClassFallsBack()
    {
        QFETCH(QString, key);
        QFETCH(QString, column);
        QFETCH(QString, literal);
        QFETCH(QString, storageClass);
        const QString file = QDir(m_config).filePath("Configuration.DB");
        {
            // Seeds the rows and closes the file before the raw edit, so there is a row to change
            // and no other connection at work.
            auto seeded = start();
            testsupport::waitFor(seeded->database().close());
        }
        execRaw(file, QStringLiteral("UPDATE entries SET \"%1\" = %2 WHERE key = '%3'").arg(column, literal, key).toUtf8());
        const QString before = queryRaw(file, QStringLiteral("SELECT * FROM entries WHERE key = '%1'").arg(key).toUtf8());

        // Has to be announced before the store starts. It does more than silence the warning: Qt
        // Test fails the test if the message never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(key + " cannot be read, its default is used"));
        auto store = start();
        // The defaults of all the settings in the table are checked in each case, so the one
        // damaged value must neither reach its own field nor hinder the others.
        QCOMPARE(store->themeMaterialStandard(), 2);
        QCOMPARE(store->mediaLibraryMinimumFileSize(), 0);
        QCOMPARE(store->mobileMediaLibraryAlbumGridSpan(), 2);
        QCOMPARE(store->lyricsViewFocusedFontSize(), 64.0);
        QCOMPARE(store->lyricsViewUnfocusedFontSize(), 28.0);
        QCOMPARE(store->lyricsViewFocusedLineHeight(), 1.2);
        QCOMPARE(store->mediaLibraryPath(), "albums");
        QCOMPARE(store->mpvOptions(), MpvOptions{});
        testsupport::waitFor(store->database().close());
        QCOMPARE(queryRaw(file, QStringLiteral("SELECT typeof(\"%1\") FROM entries WHERE key = '%2'").arg(column, key).toUtf8()),
                 storageClass);
        // The whole row is compared with its state before the start, so neither seeding nor the
        // fallback may write the default over it.
        QCOMPARE(queryRaw(file, QStringLiteral("SELECT * FROM entries WHERE key = '%1'").arg(key).toUtf8()), before);
    }

    void databaseUsesNoWal()
    {
        // "Configuration.DB" keeps a rollback journal (header bytes 18 and 19
        // stay 1), so a home folder without shared memory works too.
        auto store = start();
        ConfigurationChanges changes;
        changes.discordRpc = false;
        // The write matters: a database in write-ahead mode would have its extra file after this.
        testsupport::waitFor(store->set(std::move(changes)));
        const QString file = QDir(m_config).filePath("Configuration.DB");
        // Checked while the database is still open, because SQLite normally removes the -wal file
        // when the last connection closes.
        QVERIFY(!QFile::exists(file + "-wal"));
        testsupport::waitFor(store->database().close());
        QCOMPARE(readFile(file).mid(18, 2), QByteArray("\x01\x01"));
        QCOMPARE(queryRaw(file, "PRAGMA journal_mode"), QStringLiteral("delete"));
    }

    // A damaged settings file is kept aside as it was; the settings start
    // from their defaults in a new file, and the store names the kept file.
    void damagedDatabaseIsKeptAside()
    {
        // Fills the place of the database with bytes that are no SQLite file at all, then starts a
        // store on it as usual.
        const QString file = QDir(m_config).filePath("Configuration.DB");
        writeFile(file, QByteArray(8192, 'x'));
        Configuration store(m_config);
        testsupport::waitFor(store.refresh());
        QCOMPARE(store.mediaLibraryRefreshUponStart(), false);
        // The path under which the damaged file was kept. It is empty when nothing had to be put
        // aside, as failedWriteChangesNothing() checks.
        const QString aside = store.database().setAside();
        QVERIFY2(aside.startsWith(file + QStringLiteral(".damaged-")), qPrintable(aside));
        // Compared byte for byte: the file is kept for a possible rescue, so nothing may have been
        // written to it.
        QCOMPARE(readFile(aside), QByteArray(8192, 'x'));
        // The new file holds every default.
        QVERIFY(queryRaw(file, "SELECT count(*) FROM entries").toInt() > 0);
    }

    // A refresh on a running store treats a missing row like a first start: it writes the default
    // again and replaces the dark theme still held in memory.
    void removedRowIsSeededAgain()
    {
        auto store = start();
        testsupport::waitFor(store->set({.themeMode = ThemeMode::dark}));
        testsupport::waitFor(store->database().remove("THEME_MODE"));
        testsupport::waitFor(store->refresh());
        QCOMPARE(store->themeMode(), ThemeMode::light);
        QCOMPARE(testsupport::waitFor(store->database().getInteger("THEME_MODE")), std::optional<qint64>(1));
    }

    void mediaLibraryDirectoryOperations()
    {
        auto store = start();
        // set() takes the list as it is; the untidy paths here are cleaned up only by the add
        // below.
        testsupport::waitFor(store->set({.mediaLibraryDirectories = QStringList{"/music/", "/other//x"}}));
        // The path cleans up to "/music", which is already in the list, so nothing is added. The
        // call does tidy the existing entries: "/music/" becomes "/music" and "/other//x" becomes
        // "/other/x".
        testsupport::waitFor(store->addMediaLibraryDirectory("/music/./rock/.."));
        QCOMPARE(store->mediaLibraryDirectories(), (QStringList{"/music", "/other/x"}));
        testsupport::waitFor(store->addMediaLibraryDirectory("/new"));
        QCOMPARE(store->mediaLibraryDirectories(), (QStringList{"/music", "/other/x", "/new"}));
        // The trailing slash shows that the path to remove is normalised too before it is
        // compared.
        testsupport::waitFor(store->removeMediaLibraryDirectory("/other/x/"));
        QCOMPARE(store->mediaLibraryDirectories(), (QStringList{"/music", "/new"}));
        // Removing a folder that is not in the list is no error and leaves the list as it is.
        testsupport::waitFor(store->removeMediaLibraryDirectory("/absent"));
        QCOMPARE(store->mediaLibraryDirectories(), (QStringList{"/music", "/new"}));
        QCOMPARE(testsupport::waitFor(store->database().getJson("MEDIA_LIBRARY_DIRECTORIES")),
                 std::optional<QJsonValue>(QJsonArray{"/music", "/new"}));
    }

    void failedWriteChangesNothing()
    {
        auto store = start();
        testsupport::waitFor(store->database().close());
        // Another program holds the file locked: every write fails (a sound
        // file is no damaged one, and stays where it is).
        const QString file = QDir(m_config).filePath("Configuration.DB");
        sqlite3 *other = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(file).constData(), &other), SQLITE_OK);
        // The exclusive transaction keeps every other connection from reading or writing until it
        // is rolled back.
        QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        // The check macros return from the function when they fail, so the lock is released by a
        // guard and not by code at the end, which might be skipped.
        auto unlock = qScopeGuard([other] {
            sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(other);
        });
        // Two settings are changed at once, so that the checks below would also notice if just one
        // of them had reached the memory.
        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 testsupport::waitFor(store->set({.discordRpc = false, .themeMode = ThemeMode::dark})));
        // A lock held by someone else must not be taken for damage; moving the file away in that
        // case would lose good settings.
        QCOMPARE(store->database().setAside(), QString());
        // Memory follows the store: nothing was written, nothing changed.
        QCOMPARE(store->discordRpc(), true);
        QCOMPARE(store->themeMode(), ThemeMode::light);
    }

    // The Material standard and the system colours are changed together: when
    // the second row cannot be written, neither is, in the file or in memory,
    // and a fresh store reads both as they were.
    void setWritesAllRowsOrNone()
    {
        auto store = start();
        const QString file = QDir(m_config).filePath("Configuration.DB");
        testsupport::waitFor(store->database().close());
        // The trigger refuses the insert of one key and lets the others through, so a write of
        // both settings fails halfway and not at the start.
        execRaw(file, "CREATE TRIGGER refuse BEFORE INSERT ON entries WHEN NEW.\"key\" = 'THEME_SYSTEM_COLOR_SCHEME' "
                      "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 testsupport::waitFor(store->set({.themeMaterialStandard = 3,
                                                                  .themeSystemColorScheme = true})));
        QCOMPARE(store->themeMaterialStandard(), 2);
        QCOMPARE(store->themeSystemColorScheme(), false);
        testsupport::waitFor(store->database().close());
        // The first setting would have been 3 here if its row had been written on its own before
        // the refusal of the second.
        QCOMPARE(queryRaw(file, "SELECT \"integer\" FROM entries WHERE \"key\" = 'THEME_MATERIAL_STANDARD'"), "2");
        execRaw(file, "DROP TRIGGER refuse;");
        {
            // A store without any memory of the attempt shows what the next program start would
            // see.
            Configuration fresh(m_config);
            testsupport::waitFor(fresh.refresh());
            QCOMPARE(fresh.themeMaterialStandard(), 2);
            QCOMPARE(fresh.themeSystemColorScheme(), false);
            testsupport::waitFor(fresh.database().close());
        }

        // Without the refusal both are stored together.
        testsupport::waitFor(store->set({.themeMaterialStandard = 3, .themeSystemColorScheme = true}));
        QCOMPARE(store->themeMaterialStandard(), 3);
        QCOMPARE(store->themeSystemColorScheme(), true);
        Configuration fresh(m_config);
        testsupport::waitFor(fresh.refresh());
        QCOMPARE(fresh.themeMaterialStandard(), 3);
        QCOMPARE(fresh.themeSystemColorScheme(), true);
    }

    void directoryRules_data()
    {
        // In the paths of this table "@" stands for the temporary folder, which is known only when
        // the test runs.
        QTest::addColumn<QString>("cache");   // SONARELL_CACHE_DIRECTORY, "-" unset
        QTest::addColumn<QString>("xdg");     // XDG_CONFIG_HOME, "-" unset
        QTest::addColumn<QString>("home");    // HOME, "-" unset
        QTest::addColumn<bool>("legacyExists");
        QTest::addColumn<QString>("expected"); // "!" fails

        // The cache variable comes before everything else, even an existing folder in HOME, and is
        // used literally: the double and the trailing slash stay.
        QTest::newRow("cache variable as given") << "@/cache//dir/" << "@/xdg" << "@/home" << true << "@/cache//dir/";
        QTest::newRow("xdg config home") << "-" << "@/xdg/" << "@/home" << false << "@/xdg/.Sonarell";
        // Here the path is cleaned, unlike the cache variable: "@/xdg/./a/../" becomes "@/xdg",
        // and the folder name is added to that.
        QTest::newRow("xdg normalised") << "-" << "@/xdg/./a/../" << "@/home" << false << "@/xdg/.Sonarell";
        QTest::newRow("home without xdg") << "-" << "-" << "@//home/" << false << "@/home/.Sonarell";
        // An existing ~/.Sonarell is preferred to the XDG folder, so users who already have
        // settings there keep them.
        QTest::newRow("legacy folder wins") << "-" << "@/xdg" << "@/home" << true << "@/home/.Sonarell";
        QTest::newRow("empty xdg ignored") << "-" << "" << "@/home" << false << "@/home/.Sonarell";
        // Without HOME the choice fails even though the XDG folder is set. The next row shows that
        // the cache variable is enough by itself.
        QTest::newRow("no home") << "-" << "@/xdg" << "-" << false << "!";
        QTest::newRow("no home, cache variable") << "@/cache" << "-" << "-" << false << "@/cache";
    }
    void directoryRules()
    {
        QFETCH(QString, cache);
        QFETCH(QString, xdg);
        QFETCH(QString, home);
        QFETCH(bool, legacyExists);
        QFETCH(QString, expected);
        // Takes the value by copy, because QString::replace() changes the string it is called on.
        const auto fill = [this](QString value) { return value.replace("@", m_root->path()); };
        // Keeps "not set" and "set but empty" apart; the row with the empty XDG variable depends
        // on that difference.
        const auto apply = [&](const char *name, const QString &value) {
            if (value == u"-")
                m_env->unset(name);
            else
                m_env->set(name, fill(value));
        };
        apply("SONARELL_CACHE_DIRECTORY", cache);
        apply("XDG_CONFIG_HOME", xdg);
        apply("HOME", home);
        if (legacyExists)
            QVERIFY(QDir().mkpath(path("home/.Sonarell")));
        // A missing HOME is reported by an exception, so no folder is made up from an empty path.
        if (expected == u"!") {
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, Configuration::chooseDirectory());
        } else {
            QCOMPARE(Configuration::chooseDirectory(), fill(expected));
        }
    }

    void createdDirectoryIsPrivate()
    {
        // None of the parent folders exist yet, so they have to be created along the way.
        const QString directory = path("deep/er/.Sonarell");
        Configuration::createDirectory(directory);
        QVERIFY(QFileInfo(directory).isDir());
        // Full access for the owner and none for anybody else, which a plain mkpath under a usual
        // umask would not give.
        QCOMPARE(modeOf(directory), 0700);
        // An existing folder is left as it is.
        QVERIFY(QFile::setPermissions(directory, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                     QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                     QFileDevice::ExeGroup));
        Configuration::createDirectory(directory);
        // 0750 is what was set by hand above: the second call must not tighten, or otherwise
        // alter, the permissions a user chose.
        QCOMPARE(modeOf(directory), 0750);
    }

    void musicFolder_data()
    {
        // The rows walk through the sources in their order: the answer of xdg-user-dir, then the
        // XDG_MUSIC_DIR variable, then HOME/Music.
        QTest::addColumn<QByteArray>("userDirs"); // empty: no user-dirs file
        QTest::addColumn<bool>("program");        // xdg-user-dir reachable on PATH
        QTest::addColumn<QString>("musicVariable");
        QTest::addColumn<QString>("expected");
        // The answer was the home folder itself: HOME/Music is made and used.
        QTest::addColumn<bool>("homeAvoided");

        // The answer is cleaned like other paths, so "Tunes/./" loses its tail.
        QTest::newRow("user-dirs file") << QByteArray("XDG_MUSIC_DIR=\"$HOME/Tunes/./\"\n") << true << "" << "@/home/Tunes" << false;
        QTest::newRow("user-dirs absolute") << QByteArray("XDG_MUSIC_DIR=\"/srv/music\"\n") << true << "" << "/srv/music" << false;
        QTest::newRow("no program, variable") << QByteArray() << false << "@/var//music/" << "@/var/music" << false;
        QTest::newRow("no program, home") << QByteArray() << false << "" << "@/home/Music" << false;
        // Without a user-dirs file the program answers HOME.
        QTest::newRow("no user-dirs file") << QByteArray() << true << "" << "@/home/Music" << true;
        // Using the home folder itself as the media library would take in everything the user
        // owns, so HOME/Music replaces it.
        QTest::newRow("user-dirs names home") << QByteArray("XDG_MUSIC_DIR=\"$HOME/\"\n") << true << "" << "@/home/Music" << true;
        // "@/home/." has to be normalised before it is compared with HOME, otherwise the two would
        // look different.
        QTest::newRow("no program, variable names home") << QByteArray() << false << "@/home/." << "@/home/Music" << true;
    }
    void musicFolder()
    {
        QFETCH(QByteArray, userDirs);
        QFETCH(bool, program);
        QFETCH(QString, musicVariable);
        QFETCH(QString, expected);
        QFETCH(bool, homeAvoided);
        expected.replace("@", m_root->path());
        // init() has written such a file for the other tests; it has to go so that each row
        // decides for itself whether there is one.
        QFile::remove(path("xdg/user-dirs.dirs"));
        if (!userDirs.isEmpty())
            writeFile(path("xdg/user-dirs.dirs"), userDirs);
        // This folder is never created, so a search along PATH finds no program at all.
        if (!program)
            m_env->set("PATH", path("empty-bin"));
        if (!musicVariable.isEmpty())
            m_env->set("XDG_MUSIC_DIR", musicVariable.replace("@", m_root->path()));
        // The message is expected only in the rows where HOME was replaced, and it has to name the
        // folder used instead.
        if (homeAvoided)
            QTest::ignoreMessage(QtInfoMsg, QRegularExpression("resolves to the home folder .* uses " +
                                                                QRegularExpression::escape(expected)));
        QCOMPARE(testsupport::waitFor(Configuration::getDefaultMediaLibraryDirectories()), QStringList{expected});
        // Only a folder put in place of HOME is made.
        QCOMPARE(QFileInfo(expected).isDir(), homeAvoided);
    }

    void musicFolderThatHangsIsStopped()
    {
        // A stand-in that never answers: the probe gives up after its time-out
        // (here a short one) and falls back.
        writeFile(path("bin/xdg-user-dir"), "#!/bin/sh\nexec /bin/sleep 60\n");
        // A newly written file is not executable, and without this the program could not be
        // started.
        QFile::setPermissions(path("bin/xdg-user-dir"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        m_env->set("PATH", path("bin"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("did not answer in time"));
        QElapsedTimer timer;
        timer.start();
        // The short limit is passed in so the test need not wait for the usual one. The fallback
        // is HOME/Music, since XDG_MUSIC_DIR is unset here.
        QCOMPARE(testsupport::waitFor(Configuration::getDefaultMediaLibraryDirectories(200ms)),
                 QStringList{path("home/Music")});
        // Finishing sooner than the default time-out shows that the limit given as an argument was
        // the one in force.
        QVERIFY(timer.elapsed() < Configuration::xdgUserDirTimeout.count());
    }

    void argumentIsNotInterpreted()
    {
        // The program receives exactly one argument, "MUSIC".
        writeFile(path("bin/xdg-user-dir"), "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\"\n");
        QFile::setPermissions(path("bin/xdg-user-dir"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        m_env->set("PATH", path("bin"));
        // The script prints the number of its arguments and the first of them, and that output is
        // taken as the folder. Any further argument would change the 1, any other text the MUSIC.
        QCOMPARE(testsupport::waitFor(Configuration::getDefaultMediaLibraryDirectories()), QStringList{"1|MUSIC"});
    }

    void noMusicFolderAtAll()
    {
        m_env->set("PATH", path("empty-bin"));
        // With no program, no variable and no HOME, every source of a default folder is gone.
        m_env->unset("HOME");
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 testsupport::waitFor(Configuration::getDefaultMediaLibraryDirectories()));
        // A first start cannot seed the folders and fails...
        {
            Configuration store(m_config);
            // The row for the folders is missing and no default can be computed for it, so the
            // error has to surface instead of an empty list being stored.
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, testsupport::waitFor(store.refresh()));
            testsupport::waitFor(store.database().close());
        }
        // ...but with the row stored, start-up goes on and reads it.
        storeRaw("MEDIA_LIBRARY_DIRECTORIES", EntryType::json, {.jsonValue = QJsonArray{"/stored"}});
        // The same environment as in the failed start; the only difference is the stored row.
        auto store = start();
        QCOMPARE(store->mediaLibraryDirectories(), QStringList{"/stored"});
        // A damaged row with no default to fall back on leaves no folders.
        storeRaw("MEDIA_LIBRARY_DIRECTORIES", EntryType::json, {.jsonValue = QJsonValue(3)});
        // The running store picks up the row that was changed through another connection.
        testsupport::waitFor(store->refresh());
        // With neither a readable row nor a default the list is empty, and the refresh goes
        // through without an exception.
        QCOMPARE(store->mediaLibraryDirectories(), QStringList{});
    }

    // The only test here that creates the process-wide instance. It cannot be undone, so a second
    // test of the first start would need a program of its own.
    void ensureInitializedRunsOnce()
    {
        // A path that does not exist yet, so ensureInitialized() has to create the folders, with
        // the private modes checked below.
        const QString directory = path("run/cache/.Sonarell");
        m_env->set("SONARELL_CACHE_DIRECTORY", directory);
        testsupport::waitFor(Configuration::ensureInitialized());
        QCOMPARE(Configuration::instance().directory(), directory);
        QCOMPARE(modeOf(directory), 0700);
        QCOMPARE(modeOf(QDir(directory).filePath("Configuration.DB")), 0600);
        const QString identifier = Configuration::instance().identifier();
        QVERIFY(uuidPattern.match(identifier).hasMatch());

        // A second call returns at once and changes nothing.
        m_env->set("SONARELL_CACHE_DIRECTORY", path("elsewhere"));
        testsupport::waitFor(Configuration::ensureInitialized());
        // The variable points elsewhere by now, so a repeated start would show as another
        // directory.
        QCOMPARE(Configuration::instance().directory(), directory);
        QCOMPARE(Configuration::instance().identifier(), identifier);
        QVERIFY(!QFileInfo::exists(path("elsewhere")));
        // The instance outlives this test while cleanup() deletes its folder, so the file is
        // closed here in time.
        testsupport::waitFor(Configuration::instance().database().close());
    }

    void localizationMatch_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected"); // empty: none
        QTest::newRow("exact") << "de_AT" << "de_AT";
        // There is no entry for de_CH, so the language decides, and de_DE stands before de_AT in
        // the list.
        QTest::newRow("language only") << "de_CH" << "de_DE";
        // Both Portuguese entries fit equally well; pt_PT wins because it is listed first.
        // Reordering the languages therefore changes the outcome.
        QTest::newRow("first of the language") << "pt_AO" << "pt_PT";
        QTest::newRow("english") << "en_US" << "en_US";
        QTest::newRow("unknown") << "ja_JP" << "";
        // The C locale is not a language, so it must not be matched to English here; the fallback
        // for it is left to the caller.
        QTest::newRow("C locale") << "C" << "";
    }
    void localizationMatch()
    {
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        const QList<LocalizationData> languages{
            {"en_US", "English", "United States"}, {"de_DE", "Deutsch", "Deutschland"},
            {"de_AT", "Deutsch", "Österreich"},    {"pt_PT", "Português", "Portugal"},
            {"pt_BR", "Português", "Brasil"},
        };
        // The result is optional: no match is a regular answer, which the empty expected text
        // stands for.
        const auto match = Configuration::matchLocalization(languages, QLocale(locale));
        if (expected.isEmpty())
            QVERIFY(!match);
        else
            QCOMPARE(match->code, expected);
    }
};

// Provides a QCoreApplication, whose event loop the coroutines and the QTRY macros need, without
// requiring a display. The moc output is included after it because the Q_OBJECT class is defined
// in this source and not in a header.
QTEST_GUILESS_MAIN(ConfigurationTest)
#include "configuration_test.moc"
