// The bar, its controls and the queue dialog under Qt Quick Test in a real
// window, on the real coordinator (libmpv on the null output, generated
// fixtures).

#include "app/core/media_player/tests/media_player_test_support.h"
#include "app/localization/localization.h"
#include "app/ui/now_playing/now_playing.h"
#include "app/ui/now_playing/tests/now_playing_test_support.h"
#include "app/utils/dialogs/dialogs.h"
#include "medialibrary/playlists/playlists.h"
#include "app/utils/window/tests/test_helpers.h"

#include "app/core/configuration/configuration.h"
#include "layouts/src/theme/m2_theme.h"

#include <QFontDatabase>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QQmlEngine>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

Q_IMPORT_QML_PLUGIN(Sonarell_NowPlayingPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_MediaPlayerPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_UtilsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LayoutsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_ShapesPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LocalizationPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_UiPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_WindowPlugin)

// Answers every dialog at once (dismissed) and remembers what was asked.
class RecordingPresenter : public DialogPresenter
{
public:
    void open(int id, const QString &kind, const QVariantMap &arguments) override
    {
        asked << QVariantMap{{QStringLiteral("kind"), kind}, {QStringLiteral("arguments"), arguments}};
        QMetaObject::invokeMethod(&Dialogs::instance(), [id] { Dialogs::instance().finish(id, {}); },
                                  Qt::QueuedConnection);
    }
    bool closeTop() override { return false; }
    QVariantList asked;
};

// Themes and the coordinator's queue for the QML tests.
class TestHost : public QObject
{
    Q_OBJECT

public:
    // variant: 0 desktop, 1 tablet, 2 mobile; standard 2 or 3.
    Q_INVOKABLE void useTheme(int variant, int standard)
    {
        auto theme = makeTheme(variant, standard);
        Layouts::instance().setTheme(theme.get());
        m_themes.push_back(std::move(theme)); // views may still read the old one
    }
    // The application's dark theme for the now-playing screens (variant and
    // standard as for useTheme); -1 takes it away.
    Q_INVOKABLE void useDarkTheme(int variant, int standard)
    {
        if (variant < 0) {
            NowPlaying::instance().setDarkTheme(nullptr);
            return;
        }
        ThemeBuildContext context;
        AnimationDuration durations;
        durations.fast = std::chrono::milliseconds(150);
        durations.medium = std::chrono::milliseconds(300);
        ThemeData data = createM2Theme(QColor::fromRgba(0xFF651FFF), context, ThemeMode::dark, durations);
        data.extensions.layoutVariant = LayoutVariantThemeExtension{LayoutVariant(variant)};
        data.extensions.materialStandard = MaterialStandard{standard};
        auto theme = std::make_unique<Theme>(std::move(data));
        NowPlaying::instance().setDarkTheme(theme.get());
        m_themes.push_back(std::move(theme));
    }
    // A left click at (x, y) of the item whose press and release carry the
    // given time stamp (milliseconds), so that the time between taps is the
    // test's and not the machine's.
    Q_INVOKABLE void tapAt(QQuickItem *item, qreal x, qreal y, qint64 timestamp)
    {
        QVERIFY(item && item->window());
        QQuickWindow *window = item->window();
        const QPointF scene = item->mapToScene(QPointF(x, y));
        const QPointF global = window->mapToGlobal(scene);
        QMouseEvent press(QEvent::MouseButtonPress, scene, scene, global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        press.setTimestamp(quint64(timestamp));
        QCoreApplication::sendEvent(window, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, scene, scene, global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        release.setTimestamp(quint64(timestamp + 1));
        QCoreApplication::sendEvent(window, &release);
    }
    // The now-playing screen's settings as Configuration.DB holds them, read
    // by a fresh store: [carousel, lyrics].
    Q_INVOKABLE QVariantList storedScreenSettings() const
    {
        Configuration fresh(Configuration::instance().directory());
        testsupport::waitFor(fresh.refresh());
        return {fresh.desktopNowPlayingCarousel(), fresh.desktopNowPlayingLyrics()};
    }
    Q_INVOKABLE void setLyricsFont(const QString &family)
    {
        ConfigurationChanges changes;
        changes.lyricsViewFontFamily = family;
        testsupport::waitFor(Configuration::instance().set(std::move(changes)));
    }
    // The lyrics line heights, which only Configuration.DB holds: written
    // there, then read again.
    Q_INVOKABLE void setLyricsLineHeights(double focused, double unfocused)
    {
        Configuration &store = Configuration::instance();
        QList<configuration::EntryWrite> rows;
        for (const auto &[key, value] : {std::pair{QStringLiteral("LYRICS_VIEW_FOCUSED_LINE_HEIGHT"), focused},
                                         std::pair{QStringLiteral("LYRICS_VIEW_UNFOCUSED_LINE_HEIGHT"), unfocused}}) {
            configuration::EntryWrite row;
            row.key = key;
            row.type = configuration::EntryType::double_;
            row.values.doubleValue = value;
            rows << row;
        }
        testsupport::waitFor(store.database().setValues(rows));
        testsupport::waitFor(store.refresh());
        QCOMPARE(store.lyricsViewFocusedLineHeight(), focused);
    }
    Q_INVOKABLE void setScreenSettings(int carousel, bool lyrics)
    {
        ConfigurationChanges changes;
        changes.desktopNowPlayingCarousel = carousel;
        changes.desktopNowPlayingLyrics = lyrics;
        testsupport::waitFor(Configuration::instance().set(std::move(changes)));
    }
    // Opens the letters' files (A..E, see the test environment), paused
    // unless play; mix: the library's shuffled tracks after them. Waits for
    // the queue.
    Q_INVOKABLE void open(const QString &letters, bool mix, bool play, int index = 0)
    {
        ensurePlayer();
        MediaPlayer &player = MediaPlayer::instance();
        MediaPlayer::OpenOptions options;
        options.mix = mix;
        options.play = play;
        options.index = index;
        options.onOpen = MediaPlayer::OnOpen{};
        testsupport::waitFor(player.open(m_env.playables(letters), options));
        const qsizetype length = letters.size() + (mix ? ApplicationMediaLibrary::instance().tracks().size() : 0);
        QTRY_COMPARE_WITH_TIMEOUT(player.state().playables.size(), length, mediaplayertest::kTimeout);
    }
    // Opens the letters' files as the library knows them (titles and
    // artists from their tags), paused.
    Q_INVOKABLE void openTagged(const QString &letters, bool mix = false)
    {
        ensurePlayer();
        const QList<Playable> playables = nowplayingtest::taggedPlayables(m_env, letters);
        QCOMPARE(playables.size(), letters.size());
        MediaPlayer::OpenOptions options;
        options.mix = mix;
        options.play = false;
        options.onOpen = MediaPlayer::OnOpen{};
        testsupport::waitFor(MediaPlayer::instance().open(playables, options));
        QTRY_VERIFY_WITH_TIMEOUT(MediaPlayer::instance().hasCurrent(), mediaplayertest::kTimeout);
    }
    // The titles of the queue, in order.
    Q_INVOKABLE QStringList queueTitles() const
    {
        QStringList titles;
        for (const Playable &playable : MediaPlayer::instance().state().playables)
            titles << playable.title;
        return titles;
    }
    Q_INVOKABLE void clear()
    {
        ensurePlayer();
        MediaPlayer::OpenOptions options;
        options.play = false;
        options.mix = false;
        options.onOpen = MediaPlayer::OnOpen{};
        testsupport::waitFor(MediaPlayer::instance().open({}, options));
    }
    Q_INVOKABLE void setVolume(double volume)
    {
        ensurePlayer();
        testsupport::waitFor(MediaPlayer::instance().setVolume(volume));
    }
    // Opens `count` items of the file of letter A, paused at index.
    Q_INVOKABLE void openMany(int count, int index, bool mix = false)
    {
        open(QString(count, QLatin1Char('A')), mix, false, index);
        QTRY_COMPARE_WITH_TIMEOUT(MediaPlayer::instance().index(), qint64(index), mediaplayertest::kTimeout);
    }
    // Opens `count` items of the file of letter A titled "A0", "A1", ...
    // (each item tells itself from the others), paused at index.
    Q_INVOKABLE void openNumbered(int count, int index)
    {
        ensurePlayer();
        QList<Playable> playables;
        for (int i = 0; i < count; ++i)
            playables << Playable{m_env.files.value(QLatin1Char('A')), QStringLiteral("A%1").arg(i), {}, {}};
        MediaPlayer &player = MediaPlayer::instance();
        MediaPlayer::OpenOptions options;
        options.mix = false;
        options.play = false;
        options.index = index;
        options.onOpen = MediaPlayer::OnOpen{};
        testsupport::waitFor(player.open(playables, options));
        QTRY_COMPARE_WITH_TIMEOUT(player.state().playables, playables, mediaplayertest::kTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(player.index(), qint64(index), mediaplayertest::kTimeout);
    }
    // Opens a copy of file A that lies outside the library, paused.
    Q_INVOKABLE void openOutsideTheLibrary()
    {
        ensurePlayer();
        const QString copy = m_env.dir.filePath(QStringLiteral("outside.flac"));
        if (!QFile::exists(copy))
            QVERIFY(QFile::copy(m_env.files.value(QLatin1Char('A')), copy));
        MediaPlayer::OpenOptions options;
        options.mix = false;
        options.play = false;
        options.onOpen = MediaPlayer::OnOpen{};
        testsupport::waitFor(MediaPlayer::instance().open({Playable{copy, QStringLiteral("Outside"), {}, {}}}, options));
        QTRY_VERIFY_WITH_TIMEOUT(MediaPlayer::instance().hasCurrent(), mediaplayertest::kTimeout);
    }
    // The dialogs asked for while recording: [{kind, arguments}].
    Q_INVOKABLE void recordDialogs(bool on)
    {
        m_presenter.asked.clear();
        Dialogs::instance().setPresenter(on ? &m_presenter : nullptr);
    }
    Q_INVOKABLE QVariantList askedDialogs() const { return m_presenter.asked; }
    Q_INVOKABLE bool liked(const QString &uri) const
    {
        return ApplicationMediaLibrary::instance().playlists().liked(uri);
    }
    Q_INVOKABLE QString fileOf(const QString &letter) const { return m_env.files.value(letter.at(0)); }
    Q_INVOKABLE void jump(int index) { testsupport::waitFor(MediaPlayer::instance().jump(index)); }
    Q_INVOKABLE int queueResets() const { return MediaPlayer::instance().queue()->resetCount(); }
    Q_INVOKABLE int libraryTracks() const { return int(ApplicationMediaLibrary::instance().tracks().size()); }

    void setUp()
    {
        m_env.setUp();
        testsupport::waitFor(Localization::instance().set(Localization::fallbackLanguage()));
    }

private:
    void ensurePlayer()
    {
        if (!MediaPlayer::instance().isPlayerReady())
            testsupport::waitFor(MediaPlayer::instance().ensureInitializedPlayer(std::chrono::microseconds(0)));
    }

    mediaplayertest::Environment m_env;
    std::vector<std::unique_ptr<Theme>> m_themes;
    RecordingPresenter m_presenter;
};

class Setup : public QObject
{
    Q_OBJECT

public slots:
    void applicationAvailable() { m_host.setUp(); }
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        static const int iconFont = QFontDatabase::addApplicationFont(
            QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"));
        Q_UNUSED(iconFont);
        qmlRegisterSingletonInstance("NowPlayingTest", 1, 0, "TestHost", &m_host);
        nowplayingtest::installCovers(engine);
    }
    void cleanupTestCase() { MediaPlayer::instance().dispose(); }

private:
    TestHost m_host;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_now_playing_qml, Setup)
#include "tst_now_playing_qml.moc"
