#include "app/core/media_player/playback_state_autosave.h"
#include "app/core/media_player/tests/media_player_test_support.h"
#include "app/mappers/media_player_state_mappers.h"
#include "crossfade/crossfade_player.h"
#include "player/errors.h"
#include "player/native/mpv_api.h"
#include "player/native_player.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>

#include <cmath>
#include <limits>

using namespace mediaplayertest;
using namespace std::chrono;

namespace {

// libmpv's text of a property of a plain engine player.
QString mpvProperty(MediaPlayer &player, const char *name)
{
    auto *native = dynamic_cast<player::NativePlayer *>(player.player()->platformPlayer());
    if (!native)
        return QStringLiteral("<not native>");
    const auto mpv = player::MpvApi::current();
    char *text = mpv->get_property_string(native->handle(), name);
    if (!text)
        return {};
    const QString value = QString::fromUtf8(text);
    mpv->free(text);
    return value;
}

} // namespace

class TestMediaPlayerSettings : public QObject
{
    Q_OBJECT

    Environment m_env;

private slots:
    void initTestCase() { m_env.setUp(); }

    // Until the interface installs its reactions, each hook prints its line;
    // the mix hook also stores the mix setting. (Runs before any test
    // replaces the hooks.)
    void defaultHooksPrintTheirLine()
    {
        MediaPlayer *player = makePlayer();
        testsupport::waitFor(player->setCrossfadeDuration(seconds(2)));
        QTest::ignoreMessage(QtDebugMsg, "actions.cpp: mediaPlayerSetExclusiveAudioOnError");
        testsupport::waitFor(player->setExclusiveAudio(true));
        QVERIFY(Configuration::instance().nowPlayingStartMixAfterEnding());
        QTest::ignoreMessage(QtDebugMsg, "actions.cpp: mediaPlayerSetMixOnMix: false");
        testsupport::waitFor(player->setMix(false));
        QTRY_VERIFY_WITH_TIMEOUT(!Configuration::instance().nowPlayingStartMixAfterEnding(), kTimeout);
        QTest::ignoreMessage(QtDebugMsg, "actions.cpp: mediaPlayerSetMixOnMix: true");
        testsupport::waitFor(player->setMix(true));
        QTRY_VERIFY_WITH_TIMEOUT(Configuration::instance().nowPlayingStartMixAfterEnding(), kTimeout);
        player->dispose();
    }

    // 'M' mutes, 'U' unmutes, 'T' toggles.
    void mute_data()
    {
        QTest::addColumn<double>("volume");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<double>("expected");
        QTest::newRow("mute, unmute") << 40.0 << "MU" << 40.0;
        QTest::newRow("mute twice, unmute") << 40.0 << "MMU" << 40.0;
        QTest::newRow("muted") << 40.0 << "M" << 0.0;
        QTest::newRow("toggle twice") << 60.0 << "TT" << 60.0;
        QTest::newRow("toggle at 0 unmutes") << 0.0 << "T" << 100.0;
        QTest::newRow("boosted") << 150.0 << "MU" << 150.0;
    }
    void mute()
    {
        QFETCH(double, volume);
        QFETCH(QString, steps);
        QFETCH(double, expected);
        HookCounter hooks;
        MediaPlayer *player = makePlayer();
        testsupport::waitFor(player->setVolume(volume));
        QTRY_COMPARE_WITH_TIMEOUT(player->state().volume, volume, kTimeout);
        // Each step waits for the engine to report its volume, as a user's
        // next click would come after it.
        double shown = volume;
        double remembered = 100.0;
        for (QChar step : steps) {
            const bool muting = step == QLatin1Char('M') || (step == QLatin1Char('T') && shown != 0.0);
            if (muting) {
                if (shown != 0.0)
                    remembered = shown;
                shown = 0.0;
            } else {
                shown = remembered == 0.0 ? 100.0 : remembered;
            }
            if (step == QLatin1Char('T'))
                testsupport::waitFor(player->muteOrUnmute());
            else
                testsupport::waitFor(player->setMute(muting));
            QTRY_COMPARE_WITH_TIMEOUT(player->state().volume, shown, kTimeout);
        }
        QTRY_COMPARE_WITH_TIMEOUT(player->state().volume, expected, kTimeout);
        player->dispose();
    }

    // Values are brought into their ranges before they reach libmpv.
    void clamp_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("expected");
        QTest::newRow("volume above the boost") << "volume" << 250.0 << 200.0;
        QTest::newRow("volume boosted") << "volume" << 180.0 << 180.0;
        QTest::newRow("volume negative") << "volume" << -10.0 << 0.0;
        QTest::newRow("rate 10") << "rate" << 10.0 << 4.0;
        QTest::newRow("rate 0") << "rate" << 0.0 << 0.25;
        QTest::newRow("rate 1.5") << "rate" << 1.5 << 1.5;
        QTest::newRow("pitch 0.1") << "pitch" << 0.1 << 0.25;
        QTest::newRow("pitch 9") << "pitch" << 9.0 << 4.0;
        QTest::newRow("preamp 500") << "preamp" << 500.0 << 150.0;
        QTest::newRow("preamp -500") << "preamp" << -500.0 << -150.0;
        QTest::newRow("preamp -3.5") << "preamp" << -3.5 << -3.5;
    }
    void clamp()
    {
        QFETCH(QString, setting);
        QFETCH(double, value);
        QFETCH(double, expected);
        HookCounter hooks;
        MediaPlayer *player = makePlayer();
        if (setting == QLatin1String("volume")) {
            testsupport::waitFor(player->setVolume(value));
            QTRY_COMPARE_WITH_TIMEOUT(player->state().volume, expected, kTimeout);
            QCOMPARE(mpvProperty(*player, "volume").toDouble(), expected);
        } else if (setting == QLatin1String("rate")) {
            testsupport::waitFor(player->setRate(value));
            QTRY_COMPARE_WITH_TIMEOUT(player->state().rate, expected, kTimeout);
        } else if (setting == QLatin1String("pitch")) {
            testsupport::waitFor(player->setPitch(value));
            QTRY_COMPARE_WITH_TIMEOUT(player->state().pitch, expected, kTimeout);
        } else {
            testsupport::waitFor(player->setReplayGainPreamp(value));
            QCOMPARE(player->state().replayGainPreamp, expected);
            QCOMPARE(mpvProperty(*player, "replaygain-preamp").toDouble(), expected);
        }
        player->dispose();
    }

    void nonFiniteFails_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<double>("value");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        for (const char *setting : {"volume", "rate", "pitch", "preamp"}) {
            QTest::addRow("%s nan", setting) << QString::fromLatin1(setting) << nan;
            QTest::addRow("%s inf", setting) << QString::fromLatin1(setting) << inf;
            QTest::addRow("%s -inf", setting) << QString::fromLatin1(setting) << -inf;
        }
    }
    void nonFiniteFails()
    {
        QFETCH(QString, setting);
        QFETCH(double, value);
        HookCounter hooks;
        MediaPlayer *player = makePlayer();
        auto run = [&]() -> QCoro::Task<> {
            if (setting == QLatin1String("volume"))
                return player->setVolume(value);
            if (setting == QLatin1String("rate"))
                return player->setRate(value);
            if (setting == QLatin1String("pitch"))
                return player->setPitch(value);
            return player->setReplayGainPreamp(value);
        };
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, testsupport::waitFor(run()));
        QCOMPARE(player->state().volume, 100.0);
        QCOMPARE(player->state().rate, 1.0);
        QCOMPARE(player->state().pitch, 1.0);
        QCOMPARE(player->state().replayGainPreamp, 0.0);
        player->dispose();
    }

    // The user's libmpv options are applied after the player's own, so an
    // entry for one of those wins.
    void mpvOptionsComeLast()
    {
        HookCounter hooks;
        auto store = [](QJsonObject options) {
            configuration::EntryValues values;
            values.jsonValue = QJsonValue(options);
            testsupport::waitFor(Configuration::instance().database().setValue(
                QStringLiteral("MPV_OPTIONS"), configuration::EntryType::json, values));
            testsupport::waitFor(Configuration::instance().refresh());
        };
        store(QJsonObject{{QStringLiteral("sub-auto"), QStringLiteral("fuzzy")},
                          {QStringLiteral("audio-stream-silence"), QStringLiteral("no")},
                          {QStringLiteral("volume-max"), QStringLiteral("150")}});
        QCOMPARE(Configuration::instance().mpvOptions().size(), 3);
        MediaPlayer *player = makePlayer();
        QCOMPARE(mpvProperty(*player, "sub-auto"), QStringLiteral("fuzzy"));
        QCOMPARE(mpvProperty(*player, "audio-stream-silence"), QStringLiteral("no"));
        QCOMPARE(mpvProperty(*player, "volume-max").toDouble(), 150.0);
        player->dispose();
        store(QJsonObject{});
        MediaPlayer *plain = makePlayer();
        QCOMPARE(mpvProperty(*plain, "sub-auto"), QStringLiteral("no"));
        QCOMPARE(mpvProperty(*plain, "audio-stream-silence"), QStringLiteral("yes"));
        QCOMPARE(mpvProperty(*plain, "volume-max").toDouble(), 200.0);
        plain->dispose();
    }

    // The user's libmpv options are applied in the order the setting holds
    // them: here the larger volume needs the larger maximum set first.
    void mpvOptionsKeepTheirOrder()
    {
        HookCounter hooks;
        configuration::EntryValues values;
        values.jsonText = QStringLiteral(R"({"volume-max":"300","volume":"250","af":"lavfi=[anull]"})");
        testsupport::waitFor(Configuration::instance().database().setValue(
            QStringLiteral("MPV_OPTIONS"), configuration::EntryType::json, values));
        testsupport::waitFor(Configuration::instance().refresh());
        QCOMPARE(Configuration::instance().mpvOptions(),
                 (MpvOptions{{QStringLiteral("volume-max"), QStringLiteral("300")},
                             {QStringLiteral("volume"), QStringLiteral("250")},
                             {QStringLiteral("af"), QStringLiteral("lavfi=[anull]")}}));
        MediaPlayer *player = makePlayer();
        QCOMPARE(mpvProperty(*player, "volume-max").toDouble(), 300.0);
        QCOMPARE(mpvProperty(*player, "volume").toDouble(), 250.0);
        player->dispose();
        values.jsonText = QStringLiteral("{}");
        testsupport::waitFor(Configuration::instance().database().setValue(
            QStringLiteral("MPV_OPTIONS"), configuration::EntryType::json, values));
        testsupport::waitFor(Configuration::instance().refresh());
    }

    // A property write that fails while the engine player is built: the
    // build fails, and the new player is disposed, not left running.
    void failedSetUpDisposesThePlayer()
    {
        HookCounter hooks;
        auto *coordinator = new MediaPlayer(nullptr);
        std::shared_ptr<player::Player> built;
        coordinator->setPropertyWriter(
            [&built](std::shared_ptr<player::Player> engine, QString name, QString value) -> QCoro::Task<> {
                if (name == QLatin1String("sub-auto")) {
                    built = engine;
                    throw std::runtime_error("the property is refused");
                }
                co_await engine->platformPlayer()->setProperty(std::move(name), std::move(value));
            });
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, testsupport::waitFor(coordinator->ensureInitializedPlayer(0us)));
        QVERIFY(built);
        QVERIFY(!coordinator->isPlayerReady());
        QVERIFY_THROWS_EXCEPTION(player::AssertionError,
                                 testsupport::waitFor(built->platformPlayer()->setProperty(QStringLiteral("volume"),
                                                                                           QStringLiteral("50"))));
        // A build without the failure gives a working player.
        coordinator->setPropertyWriter({});
        testsupport::waitFor(coordinator->ensureInitializedPlayer(0us));
        QVERIFY(coordinator->isPlayerReady());
        coordinator->dispose();
    }

    // A negative crossfade is no crossfade: nothing is rebuilt.
    void negativeCrossfadeIsZero()
    {
        HookCounter hooks;
        MediaPlayer *player = makePlayer();
        player::Player *engine = player->player();
        testsupport::waitFor(player->setCrossfadeDuration(-seconds(2)));
        QCOMPARE(player->state().crossfadeDuration, microseconds(0));
        QCOMPARE(player->player(), engine);
        QCOMPARE(hooks.reset, 0);
        player->dispose();
    }

    // Switching the crossfade on rebuilds the engine player and keeps what it
    // played; a change between two durations rebuilds nothing.
    void crossfadeSwitchKeepsThePlayback()
    {
        HookCounter hooks;
        MediaPlayer *player = makePlayer();
        testsupport::waitFor(player->setVolume(60));
        testsupport::waitFor(player->setRate(1.25));
        MediaPlayer::OpenOptions options;
        options.index = 3;
        options.mix = true;
        testsupport::waitFor(player->open(m_env.playables(QStringLiteral("ABCDE")), options));
        const int length = 5 + int(ApplicationMediaLibrary::instance().tracks().size());
        QTRY_COMPARE_WITH_TIMEOUT(player->state().playables.size(), length, kTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(player->state().position > milliseconds(800), kTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(player->state().volume, 60.0, kTimeout);
        const QList<Playable> queue = player->state().playables;
        const microseconds position = player->state().position;

        QSignalSpy queueChanges(player, &MediaPlayer::playablesChanged);
        QSignalSpy resets(player->queue(), &QAbstractItemModel::modelReset);
        QSignalSpy index(player, &MediaPlayer::indexChanged);
        QList<qsizetype> sizes;
        connect(player, &MediaPlayer::stateChanged, this, [&] { sizes << player->state().playables.size(); });
        testsupport::waitFor(player->setCrossfadeDuration(seconds(3)));
        QCOMPARE(hooks.reset, 1);
        QVERIFY(dynamic_cast<player::CrossfadePlayer *>(player->player()->platformPlayer()));
        QCOMPARE(player->state().crossfadeDuration, microseconds(seconds(3)));
        QCOMPARE(player->state().playables, queue);
        QCOMPARE(player->state().index, 3);
        QCOMPARE(player->state().mixOffset, std::optional<qint64>(5));
        QCOMPARE(player->state().volume, 60.0);
        QCOMPARE(player->state().rate, 1.25);
        QVERIFY(player->state().playing);
        QVERIFY(player->state().position >= position - milliseconds(100));
        // The queue never left the state on the way.
        QCOMPARE(queueChanges.size(), 0);
        QCOMPARE(resets.size(), 0);
        QCOMPARE(index.size(), 0);
        for (qsizetype size : std::as_const(sizes))
            QCOMPARE(size, qsizetype(length));
        // The new player plays on from there.
        QTRY_VERIFY_WITH_TIMEOUT(player->player()->state().position > position + milliseconds(200), kTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(player->state().position > position + milliseconds(200), kTimeout);
        QCOMPARE(player->player()->state().volume, 60.0);

        player::Player *engine = player->player();
        testsupport::waitFor(player->setCrossfadeDuration(seconds(5)));
        QCOMPARE(player->player(), engine);
        QCOMPARE(hooks.reset, 1);
        QCOMPARE(player->state().crossfadeDuration, microseconds(seconds(5)));

        testsupport::waitFor(player->setCrossfadeDuration(microseconds(0)));
        QCOMPARE(hooks.reset, 2);
        QVERIFY(dynamic_cast<player::NativePlayer *>(player->player()->platformPlayer()));
        QCOMPARE(player->state().playables, queue);
        QCOMPARE(player->state().index, 3);
        player->dispose();
    }

    // With the crossfade on, an open is proven by the item the crossfade's
    // current player loads: one that plays is shown, and a file that cannot
    // be loaded leaves the queue before it.
    void openWithTheCrossfadeProvesItself()
    {
        MediaPlayer *player = makePlayer();
        testsupport::waitFor(player->setCrossfadeDuration(seconds(2)));
        QVERIFY(dynamic_cast<player::CrossfadePlayer *>(player->player()->platformPlayer()));
        MediaPlayer::OpenOptions options;
        options.mix = false;
        testsupport::waitFor(player->open(m_env.playables(QStringLiteral("AB")), options));
        QTRY_VERIFY_WITH_TIMEOUT(!player->isOpenUnproven(), kTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(player->state().playing, kTimeout);
        const QList<Playable> queue = player->state().playables;
        QCOMPARE(queue.size(), 2);

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot play .*gone/away.flac")));
        const QString missing = m_env.dir.filePath(QStringLiteral("gone/away.flac"));
        testsupport::waitFor(player->open({Playable{missing, QStringLiteral("away"), {}, {}}}, options));
        QTRY_COMPARE_WITH_TIMEOUT(player->state().playables, queue, kTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(!player->isOpenUnproven(), kTimeout);
        player->dispose();
    }

    // The details of the item played (bitrate, audio parameters, duration)
    // follow the item across a rebuild, also when the old player had just
    // moved to another item whose details it had not reported yet.
    void crossfadeSwitchTakesTheItemsDetails()
    {
        MediaPlayer *player = makePlayer();
        MediaPlayer::OpenOptions options;
        options.mix = false;
        // An MP3 of 128 kbit/s, then a mono WAV of 706 kbit/s (too short for
        // a crossfade of 2 s into anything).
        testsupport::waitFor(player->open(m_env.playables(QStringLiteral("BD")), options));
        QTRY_VERIFY_WITH_TIMEOUT(player->state().audioBitrate > 0 && player->state().audioBitrate < 400000, kTimeout);
        testsupport::waitFor(player->jump(1));
        // The switch comes as soon as the player plays the second item,
        // before its details (or its index) have reached the state.
        // (One posted event at a time: the switch starts in the turn the
        // player's own state moves on.)
        QDeadlineTimer deadline(kTimeout);
        while (player->player()->state().playlist.index != 1 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCOMPARE(player->player()->state().playlist.index, 1);
        const bool lagging = player->state().index != 1;
        testsupport::waitFor(player->setCrossfadeDuration(seconds(2)));
        QCOMPARE(player->state().index, 1);
        qDebug() << "the state lagged behind the player:" << lagging;
        QTRY_VERIFY_WITH_TIMEOUT(player->state().audioBitrate > 600000, kTimeout);
        QCOMPARE(player->state().index, 1);
        QTRY_COMPARE_WITH_TIMEOUT(player->state().duration, player->player()->state().duration, kTimeout);
        QCOMPARE(player->state().audioParams, player->player()->state().audioParams);
        player->dispose();
    }

    // An operation issued during the rebuild waits for it and reaches the
    // new player.
    void operationsWaitForTheRebuild()
    {
        HookCounter hooks;
        MediaPlayer *player = makePlayer();
        MediaPlayer::OpenOptions options;
        options.mix = false;
        options.play = false;
        testsupport::waitFor(player->open(m_env.playables(QStringLiteral("ABC")), options));
        QTRY_COMPARE_WITH_TIMEOUT(player->state().playables.size(), 3, kTimeout);
        QCoro::Task<> switching = player->setCrossfadeDuration(seconds(2));
        QVERIFY(!player->isPlayerReady());
        QCoro::Task<> jumping = player->jump(2);
        testsupport::waitFor(switching);
        testsupport::waitFor(jumping);
        QTRY_COMPARE_WITH_TIMEOUT(player->state().index, 2, kTimeout);
        QCOMPARE(player->player()->state().playlist.index, 2);
        player->dispose();
    }

    // Exclusive audio and crossfading refuse each other through their hooks.
    void exclusiveAudioRefusals()
    {
        HookCounter hooks;
        MediaPlayer *player = makePlayer();
        testsupport::waitFor(player->setExclusiveAudio(true));
        QVERIFY(player->state().exclusiveAudio);
        QCOMPARE(mpvProperty(*player, "audio-exclusive"), QStringLiteral("yes"));
        testsupport::waitFor(player->setCrossfadeDuration(seconds(3)));
        QCOMPARE(hooks.crossfadeError, 1);
        QCOMPARE(player->state().crossfadeDuration, microseconds(0));
        QCOMPARE(hooks.reset, 0);
        testsupport::waitFor(player->setCrossfadeDuration(microseconds(0))); // zero is accepted
        QCOMPARE(hooks.crossfadeError, 1);

        testsupport::waitFor(player->setExclusiveAudio(false));
        testsupport::waitFor(player->setCrossfadeDuration(seconds(3)));
        QCOMPARE(player->state().crossfadeDuration, microseconds(seconds(3)));
        testsupport::waitFor(player->setExclusiveAudio(true));
        QCOMPARE(hooks.exclusiveError, 1);
        QVERIFY(!player->state().exclusiveAudio);
        player->dispose();
    }

    void loopFollowsTheEngine()
    {
        HookCounter hooks;
        MediaPlayer *player = makePlayer();
        testsupport::waitFor(player->setLoop(Loop::one));
        QVERIFY(player->player()->state().playlistMode == player::PlaylistMode::single);
        QTRY_VERIFY_WITH_TIMEOUT(player->state().loop == Loop::one, kTimeout);
        QCOMPARE(player->loop(), MediaPlayer::LoopOne);
        player->dispose();
    }

    void shuffleTwiceFromOff()
    {
        HookCounter hooks;
        MediaPlayer *player = makePlayer();
        MediaPlayer::OpenOptions options;
        options.mix = false;
        options.play = false;
        testsupport::waitFor(player->open(m_env.playables(QStringLiteral("ABCDE")), options));
        QCoro::Task<> first = player->shuffleOrUnshuffle();
        QCoro::Task<> second = player->shuffleOrUnshuffle();
        testsupport::waitFor(first);
        testsupport::waitFor(second);
        QVERIFY(player->state().shuffle);
        QVERIFY(player->player()->state().shuffle);
        player->dispose();
    }

    void replayGain()
    {
        HookCounter hooks;
        MediaPlayer *player = makePlayer();
        testsupport::waitFor(player->setReplayGain(ReplayGain::album));
        QVERIFY(player->state().replayGain == ReplayGain::album);
        QCOMPARE(mpvProperty(*player, "replaygain"), QStringLiteral("album"));
        QCOMPARE(player->replayGain(), MediaPlayer::ReplayGainAlbum);
        player->dispose();
    }

    // The saved queue comes back paused at its index, without a new mix,
    // with its settings; restoring twice does not grow it; an index outside
    // the queue is brought into it.
    void restore_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<double>("rate");
        QTest::addColumn<bool>("shuffle");
        QTest::addColumn<int>("expectedIndex");
        QTest::newRow("index 1") << 1 << 1.0 << false << 1;
        QTest::newRow("rate 1.25") << 0 << 1.25 << false << 0;
        QTest::newRow("shuffle") << 2 << 1.0 << true << -1;
        QTest::newRow("index 7 of 3") << 7 << 1.0 << false << 2;
    }
    void restore()
    {
        QFETCH(int, index);
        QFETCH(double, rate);
        QFETCH(bool, shuffle);
        QFETCH(int, expectedIndex);
        HookCounter hooks;
        auto *player = new MediaPlayer(nullptr);
        PlaybackState saved;
        saved.playables = m_env.playables(QStringLiteral("ABC"));
        saved.index = index;
        saved.rate = rate;
        saved.volume = 70;
        saved.shuffle = shuffle;
        saved.loop = Loop::all;
        saved.replayGain = ReplayGain::track;
        saved.replayGainPreamp = 2.5;
        int opened = 0;
        for (int round = 0; round < 2; ++round) {
            testsupport::waitFor(player->setPlaybackState(saved, MediaPlayer::OnOpen([&] { ++opened; })));
            QCOMPARE(opened, round + 1);
            QTRY_COMPARE_WITH_TIMEOUT(player->state().playables.size(), 3, kTimeout); // no mix tail
            QTest::qWait(100);
            QCOMPARE(player->state().playables.size(), 3);
            QVERIFY(!player->state().mixOffset);
            if (expectedIndex >= 0)
                QCOMPARE(player->state().index, expectedIndex);
            QVERIFY(!player->state().playing);
            QCOMPARE(player->state().shuffle, shuffle);
            QCOMPARE(player->player()->state().shuffle, shuffle);
            QCOMPARE(player->state().rate, rate);
            QTRY_COMPARE_WITH_TIMEOUT(player->state().volume, 70.0, kTimeout);
            QTRY_VERIFY_WITH_TIMEOUT(player->state().loop == Loop::all, kTimeout);
            QVERIFY(player->state().replayGain == ReplayGain::track);
            QCOMPARE(player->state().replayGainPreamp, 2.5);
            QCOMPARE(mpvProperty(*player, "replaygain"), QStringLiteral("track"));
            QCOMPARE(mpvProperty(*player, "audio-exclusive"), QStringLiteral("no"));
            QCOMPARE(mpvProperty(*player, "volume-max").toDouble(), 200.0);
            // A rate of 1.0 makes no rate call; another one sets the tempo.
            QCOMPARE(mpvProperty(*player, "af").contains(QLatin1String("scaletempo")), rate != 1.0);
        }
        QCOMPARE(hooks.open, 0);
        player->dispose();
    }

    // The saved position comes back with the queue, paused; one past the
    // item's end is not applied.
    void restorePosition_data()
    {
        QTest::addColumn<qint64>("savedMs");
        QTest::addColumn<qint64>("expectedMs");
        QTest::newRow("within the item") << qint64(2500) << qint64(2500);
        QTest::newRow("past the end") << qint64(60000) << qint64(0);
    }
    void restorePosition()
    {
        QFETCH(qint64, savedMs);
        QFETCH(qint64, expectedMs);
        auto *player = new MediaPlayer(nullptr);
        PlaybackState saved;
        saved.playables = m_env.playables(QStringLiteral("BDE"));
        saved.index = 1; // D, 4 s
        saved.position = milliseconds(savedMs);
        testsupport::waitFor(player->setPlaybackState(saved, MediaPlayer::OnOpen([] {})));
        QTRY_COMPARE_WITH_TIMEOUT(player->state().index, 1, kTimeout);
        // The null output reports positions a little early: a wide margin,
        // still far from the other row's value.
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(player->positionMs() - expectedMs) < 500, kTimeout);
        QTest::qWait(300);
        QVERIFY(!player->state().playing);
        QVERIFY2(std::abs(player->positionMs() - expectedMs) < 500, qPrintable(QString::number(player->positionMs())));
        player->dispose();
    }

    // Without a callback the saved settings apply and the engine queue stays
    // empty.
    void restoreWithoutCallback()
    {
        HookCounter hooks;
        auto *player = new MediaPlayer(nullptr);
        PlaybackState saved;
        saved.playables = m_env.playables(QStringLiteral("AB"));
        saved.volume = 30;
        testsupport::waitFor(player->setPlaybackState(saved));
        QVERIFY(player->player()->state().playlist.medias.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(player->state().volume, 30.0, kTimeout);
        QCOMPARE(hooks.open, 0);
        player->dispose();
    }

    // The stored queue stays while the player holds none the user emptied
    // (a restore that failed, a queue lost on the way), and the settings
    // changed meanwhile are stored with it; an empty queue is stored once
    // the user removed its last item, and a queue opened after that is kept
    // as well. (Before, the empty queue of the player replaced the stored
    // one a moment later.) A queue is lost on the way here as a launch that
    // opens nothing loses it: the saved settings restored without the queue
    // reaching the engine, then the engine's playlist applied.
    void autosaveKeepsTheStoredQueue_data()
    {
        QTest::addColumn<QString>("start");   // "none", "open:<letters>" or "restore:<letters>"
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("stored"); // the stored queue at the end
        QTest::addColumn<int>("storedIndex");
        const QString volume = QStringLiteral("volume");
        QTest::newRow("restore failed") << QStringLiteral("none") << QStringList{volume} << QStringLiteral("ABC") << 1;
        QTest::newRow("queue lost") << QStringLiteral("restore:ABC") << QStringList{QStringLiteral("lose"), volume}
                                    << QStringLiteral("ABC") << 1;
        QTest::newRow("last item removed") << QStringLiteral("open:A") << QStringList{QStringLiteral("remove"), volume}
                                           << QString() << 0;
        QTest::newRow("another queue opened") << QStringLiteral("open:A")
                                              << QStringList{QStringLiteral("open:B"), volume} << QStringLiteral("B") << 0;
        QTest::newRow("emptied, another restored, lost")
            << QStringLiteral("open:A")
            << QStringList{QStringLiteral("remove"), QStringLiteral("restore:BC"), QStringLiteral("lose"), volume}
            << QStringLiteral("BC") << 1;
    }
    void autosaveKeepsTheStoredQueue()
    {
        QFETCH(QString, start);
        QFETCH(QStringList, steps);
        QFETCH(QString, stored);
        QFETCH(int, storedIndex);
        HookCounter hooks;
        MediaPlayer *player = makePlayer();
        QList<PlaybackState> stores;
        const auto storedTitles = [&] { return stores.isEmpty() ? QStringLiteral("<none>") : titles(stores.last().playables); };
        const auto step = [&](const QString &action) {
            const QString letters = action.section(u':', 1);
            if (action.startsWith(QLatin1String("open:"))) {
                MediaPlayer::OpenOptions paused;
                paused.mix = false;
                paused.play = false;
                paused.onOpen = MediaPlayer::OnOpen{};
                testsupport::waitFor(player->open(m_env.playables(letters), paused));
            } else if (action.startsWith(QLatin1String("restore:"))) {
                PlaybackState saved;
                saved.playables = m_env.playables(letters);
                saved.index = 1;
                testsupport::waitFor(player->setPlaybackState(saved));
            } else if (action == QLatin1String("lose")) {
                testsupport::waitFor(player->enablePlayerPlaylistUpdates());
            } else if (action == QLatin1String("remove")) {
                player->requestRemove(0); // as the queue on screen removes it
            } else if (action == QLatin1String("volume")) {
                testsupport::waitFor(player->setVolume(40));
            }
        };
        if (start != QLatin1String("none")) {
            step(start);
            QTRY_COMPARE_WITH_TIMEOUT(titles(player->state().playables), start.section(u':', 1), kTimeout);
        }
        // What the store held at the start: the player's queue, or, without
        // one, the queue a failed restore left in the store.
        PlaybackState before = MediaPlayerStateMappers::toPlaybackState(player->state());
        if (start == QLatin1String("none")) {
            before.playables = m_env.playables(QStringLiteral("ABC"));
            before.index = 1;
        }
        PlaybackStateAutosave autosave(
            *player,
            [&stores](PlaybackState state) -> QCoro::Task<> {
                stores << state;
                co_return;
            },
            milliseconds(50), nullptr, milliseconds(50));
        autosave.start(before);

        for (const QString &action : std::as_const(steps)) {
            step(action);
            if (action == QLatin1String("remove") || action == QLatin1String("lose")) {
                QTRY_VERIFY_WITH_TIMEOUT(player->state().playables.isEmpty(), kTimeout);
            } else if (action.contains(u':')) {
                const QString letters = action.section(u':', 1);
                QTRY_COMPARE_WITH_TIMEOUT(titles(player->state().playables), letters, kTimeout);
                QTRY_COMPARE_WITH_TIMEOUT(storedTitles(), letters, kTimeout);
            }
            if (action == QLatin1String("remove"))
                QTRY_COMPARE_WITH_TIMEOUT(storedTitles(), QString(), kTimeout);
        }
        // The volume is stored: whatever is stored by then stays.
        QTRY_VERIFY_WITH_TIMEOUT(!stores.isEmpty() && stores.last().volume == 40.0, kTimeout);
        QCOMPARE(storedTitles(), stored);
        if (!stored.isEmpty())
            QCOMPARE(stores.last().index, storedIndex);
        // Never an empty queue on the way, unless the user emptied it.
        for (const PlaybackState &state : std::as_const(stores))
            QVERIFY(!state.playables.isEmpty() || steps.contains(QStringLiteral("remove")));
        autosave.stop();
        player->dispose();
    }
};

QTEST_GUILESS_MAIN(TestMediaPlayerSettings)
#include "tst_media_player_settings.moc"
