#include "app/core/configuration/configuration.h"

#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "testing/wait_for.h"

#include <sys/stat.h>

using namespace configuration;

Q_DECLARE_METATYPE(EntryValues)
using namespace std::chrono_literals;


namespace {

// Sets or unsets environment variables for the life of the object.
class Environment
{
public:
    void set(const char *name, const QString &value)
    {
        remember(name);
        qputenv(name, QFile::encodeName(value));
    }
    void unset(const char *name)
    {
        remember(name);
        qunsetenv(name);
    }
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
    void remember(const char *name)
    {
        for (const auto &saved : m_saved) {
            if (saved.first == name)
                return;
        }
        m_saved.append({QByteArray(name), qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
    }
    QList<std::pair<QByteArray, std::optional<QByteArray>>> m_saved;
};

int modeOf(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 0777);
}

void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(content);
}

const QRegularExpression uuidPattern(
    QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));

} // namespace

class ConfigurationTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<Environment> m_env;
    QString m_home;
    QString m_music;
    QString m_config;

    QString path(const QString &relative) const { return QDir(m_root->path()).filePath(relative); }

    std::unique_ptr<Configuration> start()
    {
        auto configuration = std::make_unique<Configuration>(m_config);
        testsupport::waitFor(configuration->refresh());
        return configuration;
    }

    // Rewrites one row directly, as an older or damaged store would have it.
    void storeRaw(const QString &key, qint64 type, EntryValues values)
    {
        Database database(m_config);
        testsupport::waitFor(database.setValue(key, type, std::move(values)));
        testsupport::waitFor(database.close());
    }

private slots:
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        m_env = std::make_unique<Environment>();
        m_home = path("home");
        m_music = path("home/Tunes");
        m_config = path("config/.Sonarell");
        QDir().mkpath(m_home);
        QDir().mkpath(m_config);
        m_env->set("HOME", m_home);
        m_env->set("XDG_CONFIG_HOME", path("xdg"));
        m_env->unset("XDG_MUSIC_DIR");
        m_env->unset("SONARELL_CACHE_DIRECTORY");
        writeFile(path("xdg/user-dirs.dirs"), "XDG_MUSIC_DIR=\"$HOME/Tunes\"\n");
    }
    void cleanup()
    {
        m_env.reset();
        m_root.reset();
    }

    void firstStartSeedsEveryRowAndSecondStartReadsThem()
    {
        auto first = start();
        QCOMPARE(modeOf(QDir(m_config).filePath("Configuration.DB")), 0600);

        const ConfigurationDefaults defaults = testsupport::waitFor(Configuration::getDefaults());
        QCOMPARE(defaults.keys().size(), 61);
        QCOMPARE(defaults.keys().first(), "API_BASE_URL");
        QCOMPARE(defaults.keys().last(), "WINDOWS_TASKBAR_PROGRESS");
        for (const QString &key : defaults.keys()) {
            const auto entry = testsupport::waitFor(first->database().getEntry(key));
            QVERIFY2(entry, qPrintable(key));
            QCOMPARE(entry->type, typeOf(defaults.value(key)));
        }

        // The fields hold the defaults.
        QVERIFY(uuidPattern.match(first->identifier()).hasMatch());
        QCOMPARE(first->apiBaseUrl(), "");
        QCOMPARE(first->apiKey(), "");
        QCOMPARE(first->lastfmApiKey(), "");
        QCOMPARE(first->lastfmApiSecret(), "");
        QCOMPARE(first->lastfmSession(), LastfmSession{});
        QCOMPARE(first->mediaLibraryDirectories(), QStringList{m_music});
        QCOMPARE(first->themeMode(), ThemeMode::light);
        QCOMPARE(first->themeMaterialStandard(), 2);
        QCOMPARE(first->themeAnimationDuration(), AnimationDuration{});
        QCOMPARE(first->lyricsViewTextAlign(), LyricsTextAlign::start);
        QCOMPARE(first->lyricsViewFocusedFontSize(), 64.0);
        QCOMPARE(first->lyricsViewUnfocusedLineHeight(), 1.2);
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
        QVERIFY(!first->localization().code.isEmpty());
        const QString identifier = first->identifier();
        testsupport::waitFor(first->database().close());
        first.reset();

        // The second start reads the rows: the identifier stays.
        auto second = start();
        QCOMPARE(second->identifier(), identifier);
        QCOMPARE(second->mediaLibraryDirectories(), QStringList{m_music});
    }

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
        QCOMPARE(store->mediaPlayerPlaybackState(), state);
        testsupport::waitFor(store->database().close());
        store.reset();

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
        QCOMPARE(again->mediaLibraryMinimumFileSize(), Q_INT64_C(5000000000));
        QCOMPARE(again->mediaLibraryVisibleTabs(), (MediaLibraryTabs{MediaLibraryTab::genres, MediaLibraryTab::albums}));
        QCOMPARE(again->mediaPlayerPlaybackState(), state);
        QCOMPARE(again->themeAnimationDuration(), (AnimationDuration{0us, 0us, 0us}));
        QCOMPARE(again->themeMode(), ThemeMode::dark);
        QCOMPARE(again->updateCheckVersion(), "v1.0.0");
        // Untouched settings keep their values.
        QCOMPARE(again->mediaLibraryPath(), "albums");

        // Stored forms.
        auto &db = again->database();
        QCOMPARE(testsupport::waitFor(db.getInteger("THEME_MODE")), std::optional<qint64>(2));
        QCOMPARE(testsupport::waitFor(db.getJson("MEDIA_LIBRARY_VISIBLE_TABS")), std::optional<QJsonValue>(QJsonArray{3, 0}));
        QCOMPARE(testsupport::waitFor(db.getJson("MEDIA_PLAYER_PLAYBACK_STATE"))->toObject().value("crossfade_duration").toInteger(),
                 6000000);
        QCOMPARE(testsupport::waitFor(db.getEntry("MEDIA_PLAYER_PLAYBACK_STATE"))->jsonValue,
                 std::optional<QString>(state.toJsonText()));
        QCOMPARE(testsupport::waitFor(db.getJson("THEME_ANIMATION_DURATION")),
                 std::optional<QJsonValue>(QJsonObject{{"fast", 0}, {"medium", 0}, {"slow", 0}}));
    }

    void setRowOnlyKey()
    {
        auto store = start();
        const auto before = store->mediaPlayerPlaybackState();
        testsupport::waitFor(store->set({.mobileNotificationLyricsHidden = true}));
        QCOMPARE(testsupport::waitFor(store->database().getBoolean("MOBILE_NOTIFICATION_LYRICS_HIDDEN")),
                 std::optional<bool>(true));
        QCOMPARE(store->mediaPlayerPlaybackState(), before);
    }

    void malformedValuesFallBackAndRowsStay_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<qint64>("type");
        QTest::addColumn<EntryValues>("stored");

        QTest::newRow("theme mode out of range") << "THEME_MODE" << EntryType::integer << EntryValues{.integerValue = 7};
        QTest::newRow("theme mode negative") << "THEME_MODE" << EntryType::integer << EntryValues{.integerValue = -1};
        QTest::newRow("folders malformed json") << "MEDIA_LIBRARY_DIRECTORIES" << EntryType::json
                                                << EntryValues{.jsonValue = QJsonValue("not a list")};
        QTest::newRow("folders with a number") << "MEDIA_LIBRARY_DIRECTORIES" << EntryType::json
                                               << EntryValues{.jsonValue = QJsonArray{"/a", 5}};
        QTest::newRow("boolean stored as text") << "DISCORD_RPC" << EntryType::string
                                                << EntryValues{.stringValue = "true"};
        QTest::newRow("double stored as integer") << "LYRICS_VIEW_FOCUSED_FONT_SIZE" << EntryType::integer
                                                  << EntryValues{.integerValue = 64};
        QTest::newRow("integer too large for its field") << "THEME_MATERIAL_STANDARD" << EntryType::integer
                                                         << EntryValues{.integerValue = Q_INT64_C(1) << 40};
        QTest::newRow("language missing country") << "LOCALIZATION" << EntryType::json
                                                  << EntryValues{.jsonValue = QJsonObject{{"code", "en_US"}, {"name", "English"}}};
        QTest::newRow("session key number") << "LASTFM_SESSION" << EntryType::json
                                            << EntryValues{.jsonValue = QJsonObject{{"name", "u"}, {"key", 1}}};
        QTest::newRow("playback state loop unknown")
            << "MEDIA_PLAYER_PLAYBACK_STATE" << EntryType::json
            << EntryValues{.jsonValue = [] { auto o = PlaybackState{}.toJson(); o["loop"] = "twice"; return QJsonValue(o); }()};
        QTest::newRow("animation real") << "THEME_ANIMATION_DURATION" << EntryType::json
                                        << EntryValues{.jsonValue = QJsonObject{{"fast", 1.5}, {"medium", 1}, {"slow", 1}}};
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
        if (stored.jsonValue)
            QCOMPARE(Database::decodeJson(*entry->jsonValue), *stored.jsonValue);

        // Fields of that key hold the defaults.
        QCOMPARE(store->themeMode(), ThemeMode::light);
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
        if (key == u"LOCALIZATION")
            QVERIFY(!store->localization().country.isEmpty());
    }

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
        testsupport::waitFor(store->set({.mediaLibraryDirectories = QStringList{"/music/", "/other//x"}}));
        testsupport::waitFor(store->addMediaLibraryDirectory("/music/./rock/.."));
        QCOMPARE(store->mediaLibraryDirectories(), (QStringList{"/music", "/other/x"}));
        testsupport::waitFor(store->addMediaLibraryDirectory("/new"));
        QCOMPARE(store->mediaLibraryDirectories(), (QStringList{"/music", "/other/x", "/new"}));
        testsupport::waitFor(store->removeMediaLibraryDirectory("/other/x/"));
        QCOMPARE(store->mediaLibraryDirectories(), (QStringList{"/music", "/new"}));
        testsupport::waitFor(store->removeMediaLibraryDirectory("/absent"));
        QCOMPARE(store->mediaLibraryDirectories(), (QStringList{"/music", "/new"}));
        QCOMPARE(testsupport::waitFor(store->database().getJson("MEDIA_LIBRARY_DIRECTORIES")),
                 std::optional<QJsonValue>(QJsonArray{"/music", "/new"}));
    }

    void failedWriteStopsSet()
    {
        auto store = start();
        testsupport::waitFor(store->database().close());
        // Replace the database with a folder: every write fails from here on.
        const QString file = QDir(m_config).filePath("Configuration.DB");
        QVERIFY(QFile::remove(file));
        QVERIFY(QDir().mkdir(file));
        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 testsupport::waitFor(store->set({.discordRpc = false, .themeMode = ThemeMode::dark})));
        QCOMPARE(store->discordRpc(), false);         // its field changed before the write
        QCOMPARE(store->themeMode(), ThemeMode::light); // later ones untouched
    }

    void directoryRules_data()
    {
        QTest::addColumn<QString>("cache");   // SONARELL_CACHE_DIRECTORY, "-" unset
        QTest::addColumn<QString>("xdg");     // XDG_CONFIG_HOME, "-" unset
        QTest::addColumn<QString>("home");    // HOME, "-" unset
        QTest::addColumn<bool>("legacyExists");
        QTest::addColumn<QString>("expected"); // "!" fails

        QTest::newRow("cache variable as given") << "@/cache//dir/" << "@/xdg" << "@/home" << true << "@/cache//dir/";
        QTest::newRow("xdg config home") << "-" << "@/xdg/" << "@/home" << false << "@/xdg/.Sonarell";
        QTest::newRow("xdg normalised") << "-" << "@/xdg/./a/../" << "@/home" << false << "@/xdg/.Sonarell";
        QTest::newRow("home without xdg") << "-" << "-" << "@//home/" << false << "@/home/.Sonarell";
        QTest::newRow("legacy folder wins") << "-" << "@/xdg" << "@/home" << true << "@/home/.Sonarell";
        QTest::newRow("empty xdg ignored") << "-" << "" << "@/home" << false << "@/home/.Sonarell";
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
        const auto fill = [this](QString value) { return value.replace("@", m_root->path()); };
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
        if (expected == u"!") {
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, Configuration::chooseDirectory());
        } else {
            QCOMPARE(Configuration::chooseDirectory(), fill(expected));
        }
    }

    void createdDirectoryIsPrivate()
    {
        const QString directory = path("deep/er/.Sonarell");
        Configuration::createDirectory(directory);
        QVERIFY(QFileInfo(directory).isDir());
        QCOMPARE(modeOf(directory), 0700);
        // An existing folder is left as it is.
        QVERIFY(QFile::setPermissions(directory, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                     QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                     QFileDevice::ExeGroup));
        Configuration::createDirectory(directory);
        QCOMPARE(modeOf(directory), 0750);
    }

    void musicFolder_data()
    {
        QTest::addColumn<QByteArray>("userDirs"); // empty: no user-dirs file
        QTest::addColumn<bool>("program");        // xdg-user-dir reachable on PATH
        QTest::addColumn<QString>("musicVariable");
        QTest::addColumn<QString>("expected");

        QTest::newRow("user-dirs file") << QByteArray("XDG_MUSIC_DIR=\"$HOME/Tunes/./\"\n") << true << "" << "@/home/Tunes";
        QTest::newRow("user-dirs absolute") << QByteArray("XDG_MUSIC_DIR=\"/srv/music\"\n") << true << "" << "/srv/music";
        QTest::newRow("no program, variable") << QByteArray() << false << "@/var//music/" << "@/var/music";
        QTest::newRow("no program, home") << QByteArray() << false << "" << "@/home/Music";
    }
    void musicFolder()
    {
        QFETCH(QByteArray, userDirs);
        QFETCH(bool, program);
        QFETCH(QString, musicVariable);
        QFETCH(QString, expected);
        QFile::remove(path("xdg/user-dirs.dirs"));
        if (!userDirs.isEmpty())
            writeFile(path("xdg/user-dirs.dirs"), userDirs);
        if (!program)
            m_env->set("PATH", path("empty-bin"));
        if (!musicVariable.isEmpty())
            m_env->set("XDG_MUSIC_DIR", musicVariable.replace("@", m_root->path()));
        QCOMPARE(testsupport::waitFor(Configuration::getDefaultMediaLibraryDirectories()),
                 QStringList{expected.replace("@", m_root->path())});
    }

    void musicFolderThatHangsIsStopped()
    {
        // A stand-in that never answers: the probe gives up and falls back.
        writeFile(path("bin/xdg-user-dir"), "#!/bin/sh\nexec /bin/sleep 60\n");
        QFile::setPermissions(path("bin/xdg-user-dir"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        m_env->set("PATH", path("bin"));
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(testsupport::waitFor(Configuration::getDefaultMediaLibraryDirectories()), QStringList{path("home/Music")});
        QVERIFY(timer.elapsed() < 30000);
    }

    void argumentIsNotInterpreted()
    {
        // The program receives exactly one argument, "MUSIC".
        writeFile(path("bin/xdg-user-dir"), "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\"\n");
        QFile::setPermissions(path("bin/xdg-user-dir"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        m_env->set("PATH", path("bin"));
        QCOMPARE(testsupport::waitFor(Configuration::getDefaultMediaLibraryDirectories()), QStringList{"1|MUSIC"});
    }

    void noMusicFolderAtAll()
    {
        m_env->set("PATH", path("empty-bin"));
        m_env->unset("HOME");
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 testsupport::waitFor(Configuration::getDefaultMediaLibraryDirectories()));
        // A first start cannot seed the folders and fails...
        {
            Configuration store(m_config);
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, testsupport::waitFor(store.refresh()));
            testsupport::waitFor(store.database().close());
        }
        // ...but with the row stored, start-up goes on and reads it.
        storeRaw("MEDIA_LIBRARY_DIRECTORIES", EntryType::json, {.jsonValue = QJsonArray{"/stored"}});
        auto store = start();
        QCOMPARE(store->mediaLibraryDirectories(), QStringList{"/stored"});
        // A damaged row with no default to fall back on leaves no folders.
        storeRaw("MEDIA_LIBRARY_DIRECTORIES", EntryType::json, {.jsonValue = QJsonValue(3)});
        testsupport::waitFor(store->refresh());
        QCOMPARE(store->mediaLibraryDirectories(), QStringList{});
    }

    void ensureInitializedRunsOnce()
    {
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
        QCOMPARE(Configuration::instance().directory(), directory);
        QCOMPARE(Configuration::instance().identifier(), identifier);
        QVERIFY(!QFileInfo::exists(path("elsewhere")));
        testsupport::waitFor(Configuration::instance().database().close());
    }

    void localizationMatch_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected"); // empty: none
        QTest::newRow("exact") << "de_AT" << "de_AT";
        QTest::newRow("language only") << "de_CH" << "de_DE";
        QTest::newRow("first of the language") << "pt_AO" << "pt_PT";
        QTest::newRow("english") << "en_US" << "en_US";
        QTest::newRow("unknown") << "ja_JP" << "";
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
        const auto match = Configuration::matchLocalization(languages, QLocale(locale));
        if (expected.isEmpty())
            QVERIFY(!match);
        else
            QCOMPARE(match->code, expected);
    }
};

QTEST_GUILESS_MAIN(ConfigurationTest)
#include "configuration_test.moc"
