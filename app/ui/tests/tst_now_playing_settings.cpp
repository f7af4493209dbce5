// The now-playing settings against the real coordinator on libmpv's null
// output and a real settings store: crossfading that the mouse wheel never
// switches on, the lyrics sizes stored once the slider rests, the mix
// switch and row, the background pictures' folder and the font list.

#include "app/core/media_player/tests/media_player_test_support.h"
#include "app/localization/localization.h"
#include "app/ui/now_playing/now_playing.h"
#include "app/ui/settings/now_playing_settings.h"
#include "app/utils/window/link_opener.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QtTest>

using namespace mediaplayertest;
using namespace std::chrono;

class NowPlayingSettingsTest : public QObject
{
    Q_OBJECT

    Environment m_env;
    QList<QUrl> m_opened;

    static qint64 crossfadeMs(MediaPlayer *player) { return player->crossfadeDurationMs(); }

private slots:
    void initTestCase()
    {
        m_env.setUp();
        testsupport::waitFor(Localization::instance().set(Localization::fallbackLanguage()));
        LinkOpener::instance().setHandler([this](const QUrl &url) {
            m_opened << url;
            return true;
        });
    }

    void wheelSteps_data()
    {
        QTest::addColumn<qint64>("currentMs");
        QTest::addColumn<int>("steps");
        QTest::addColumn<qint64>("seconds"); // -1: no change
        QTest::newRow("off, up") << qint64(0) << 1 << qint64(2);
        QTest::newRow("off, down") << qint64(0) << -1 << qint64(2);
        QTest::newRow("off, three up: 2, 3, 4") << qint64(0) << 3 << qint64(4);
        QTest::newRow("no notch") << qint64(5000) << 0 << qint64(-1);
        QTest::newRow("5.4 s, up") << qint64(5400) << 1 << qint64(6);
        QTest::newRow("3 s, five down") << qint64(3000) << -5 << qint64(2);
        QTest::newRow("29 s, forty up") << qint64(29000) << 40 << qint64(30);
        QTest::newRow("5 s, up") << qint64(5000) << 1 << qint64(6);
        QTest::newRow("5 s, down") << qint64(5000) << -1 << qint64(4);
        QTest::newRow("2 s, down stays on") << qint64(2000) << -1 << qint64(2);
        QTest::newRow("30 s, up") << qint64(30000) << 1 << qint64(30);
        QTest::newRow("5 s, three up") << qint64(5000) << 3 << qint64(8);
    }
    void wheelSteps()
    {
        QFETCH(qint64, currentMs);
        QFETCH(int, steps);
        QFETCH(qint64, seconds);
        const std::optional<qint64> result = NowPlayingSettings::crossfadeAfterWheel(currentMs, steps);
        QCOMPARE(result.value_or(-1), seconds);
    }

    // With the coordinator: the wheel turns crossfading on from off at 2 s,
    // down as well as up (one rebuild each); the slider's value sets it; the
    // wheel then moves it; the switch gives 5 s or off.
    void crossfadeWithTheCoordinator()
    {
        HookCounter hooks;
        MediaPlayer *player = makePlayer();
        NowPlayingSettings &settings = NowPlayingSettings::instance();
        settings.setParts(nullptr, player);

        settings.wheelCrossfade(-1);
        QTRY_COMPARE_WITH_TIMEOUT(crossfadeMs(player), 2000, kTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(hooks.reset, 1, kTimeout);
        settings.setCrossfadeEnabled(false);
        QTRY_COMPARE_WITH_TIMEOUT(crossfadeMs(player), 0, kTimeout);
        settings.wheelCrossfade(1);
        QTRY_COMPARE_WITH_TIMEOUT(crossfadeMs(player), 2000, kTimeout);

        settings.applyCrossfadeSeconds(7);
        QTRY_COMPARE_WITH_TIMEOUT(crossfadeMs(player), 7000, kTimeout);
        settings.wheelCrossfade(1);
        QTRY_COMPARE_WITH_TIMEOUT(crossfadeMs(player), 8000, kTimeout);
        settings.setCrossfadeEnabled(false);
        QTRY_COMPARE_WITH_TIMEOUT(crossfadeMs(player), 0, kTimeout);
        settings.setCrossfadeEnabled(true);
        QTRY_COMPARE_WITH_TIMEOUT(crossfadeMs(player), 5000, kTimeout);
        settings.setParts(nullptr, nullptr);
        testsupport::waitFor(player->setCrossfadeDuration(microseconds(0)));
    }

    // The mix switch sets the mix, the row turns it on when the queue has
    // none; the coordinator's hook reports each.
    void mixSwitchAndRow()
    {
        HookCounter hooks;
        MediaPlayer *player = makePlayer();
        NowPlayingSettings &settings = NowPlayingSettings::instance();
        settings.setParts(nullptr, player);
        testsupport::waitFor(player->open(m_env.playables(QStringLiteral("AB"))));
        const bool mixed = player->state().mixOffset.has_value();
        settings.mixOrUnmix();
        QTRY_COMPARE_WITH_TIMEOUT(hooks.mix, QList<bool>{!mixed}, kTimeout);
        QCOMPARE(player->state().mixOffset.has_value(), !mixed);
        settings.setMix(mixed);
        QTRY_COMPARE_WITH_TIMEOUT(hooks.mix, (QList<bool>{!mixed, mixed}), kTimeout);
        QCOMPARE(player->state().mixOffset.has_value(), mixed);
        settings.setParts(nullptr, nullptr);
    }

    // The sizes show at once and are stored together once the slider
    // rests; the smaller is the unfocused one; both stay within 12..128.
    void lyricsSizesAreStoredOnce()
    {
        NowPlayingSettings &settings = NowPlayingSettings::instance();
        Configuration &store = Configuration::instance();
        for (int step = 0; step < 20; ++step)
            settings.setLyricsSizes(30 + step, 70);
        QCOMPARE(settings.unfocusedFontSize(), 49.0);
        QCOMPARE(store.lyricsViewUnfocusedFontSize(), 28.0);
        QTRY_COMPARE(store.lyricsViewUnfocusedFontSize(), 49.0);
        QCOMPARE(store.lyricsViewFocusedFontSize(), 70.0);
        {
            Configuration fresh(store.directory());
            testsupport::waitFor(fresh.refresh());
            QCOMPARE(fresh.lyricsViewUnfocusedFontSize(), 49.0);
            QCOMPARE(fresh.lyricsViewFocusedFontSize(), 70.0);
        }
        settings.setLyricsSizes(200, 5);
        testsupport::waitFor(settings.storeLyricsSizes());
        QCOMPARE(store.lyricsViewUnfocusedFontSize(), 12.0);
        QCOMPARE(store.lyricsViewFocusedFontSize(), 128.0);
    }

    // The now-playing views follow the switches and the lyrics settings as
    // soon as the page has stored them, not at the next start.
    void viewsFollowTheStoredSettings()
    {
        NowPlayingSettings &settings = NowPlayingSettings::instance();
        NowPlaying &views = NowPlaying::instance();
        QSignalSpy lyricsSettings(&views, &NowPlaying::lyricsViewSettingsChanged);
        const bool palette = views.desktopNowPlayingBarColorPalette();
        const bool format = views.nowPlayingAudioFormat();
        QCOMPARE(palette, Configuration::instance().desktopNowPlayingBarColorPalette());
        settings.setColorPalette(!palette);
        QTRY_COMPARE(views.desktopNowPlayingBarColorPalette(), !palette);
        settings.setAudioFormat(!format);
        QTRY_COMPARE(views.nowPlayingAudioFormat(), !format);
        settings.setColorPalette(palette);
        settings.setAudioFormat(format);
        QTRY_COMPARE(views.desktopNowPlayingBarColorPalette(), palette);
        QTRY_COMPARE(views.nowPlayingAudioFormat(), format);
        const bool ripple = views.mobileNowPlayingRipple();
        settings.setRipple(!ripple);
        QTRY_COMPARE(views.mobileNowPlayingRipple(), !ripple);
        settings.setRipple(ripple);
        QTRY_COMPARE(views.mobileNowPlayingRipple(), ripple);

        lyricsSettings.clear();
        settings.setLyricsSizes(33, 77);
        QTRY_VERIFY(lyricsSettings.size() > 0);
        const QVariantMap shown = views.lyricsViewSettings();
        QCOMPARE(shown.value(QStringLiteral("unfocusedFontSize")).toDouble(), 33.0);
        QCOMPARE(shown.value(QStringLiteral("focusedFontSize")).toDouble(), 77.0);
    }

    // A folder that is missing is made, then opened as a file address.
    void backgroundFolderIsMadeAndOpened()
    {
        const QString folder = QDir(Configuration::instance().directory()).filePath(QStringLiteral("NowPlayingVisuals"));
        QDir(folder).removeRecursively();
        m_opened.clear();
        QVERIFY(NowPlayingSettings::instance().openBackgroundFolder());
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(m_opened.size(), 1);
        QVERIFY(m_opened[0].isLocalFile());
        QCOMPARE(m_opened[0].toLocalFile(), folder);
    }

    void fontChoicesStartWithTheDefault()
    {
        const QStringList choices = NowPlayingSettings::fontChoices();
        QVERIFY(choices.size() >= 1);
        QCOMPARE(choices.first(), QString());
        QStringList families = QFontDatabase::families();
        families.removeAll(QString());
        families.removeDuplicates();
        QCOMPARE(choices.size() - 1, families.size());
        for (qsizetype i = 2; i < choices.size(); ++i)
            QVERIFY(choices[i - 1].toLower() <= choices[i].toLower());
    }
};

QTEST_MAIN(NowPlayingSettingsTest)
#include "tst_now_playing_settings.moc"
