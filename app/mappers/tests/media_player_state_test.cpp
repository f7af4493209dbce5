/*
 * Checks the player state as a value and the mappers around it: equality and hashing, the trip to
 * a saved PlaybackState and back, queue position, the audio format label, and the conversions to
 * player and mpv terms. Most tests build a state with stateWith, change a few fields and compare
 * what a mapper or extension returns. Expected labels are read from the shared Localization, so
 * initTestCase must load a language before the label tests and their data rows run.
 */
#include "app/localization/localization.h"
#include "app/mappers/media_player_state_mappers.h"

#include <QCoroTask>
#include <QTest>

#include "testing/wait_for.h"

using namespace std::chrono_literals;
using namespace MediaPlayerStateExtensions;


namespace {

Playable item(const QString &uri)
{
    // The title is the part after the last slash, so "/a.flac" gets the title "a.flac".
    return Playable{.uri = uri, .title = uri.section('/', -1), .subtitle = {"Artist"}, .description = {}};
}

// The index is stored unchecked, which lets tests ask for positions outside the queue, such as -1
// or one past the end.
MediaPlayerState stateWith(const QStringList &uris, qint64 index, Loop loop = Loop::off)
{
    MediaPlayerState state;
    for (const QString &uri : uris)
        state.playables.append(item(uri));
    state.index = index;
    state.loop = loop;
    return state;
}

} // namespace

class MediaPlayerStateTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        testsupport::waitFor(Localization::ensureInitialized(Localization::fallbackLanguage()));
        QVERIFY(!Localization::instance().STEREO.isEmpty());
        // The channel label is made by replacing "N", quotes included, with a number. Without that
        // marker in the text the count could not be shown.
        QVERIFY(Localization::instance().N_CHANNELS.contains("\"N\""));
    }

    void equality()
    {
        MediaPlayerState a = stateWith({"/a.flac", "/b.flac"}, 1);
        MediaPlayerState b = stateWith({"/a.flac", "/b.flac"}, 1); // equal but distinct lists
        QCOMPARE(a, b);
        // Equal states must hash alike, even when their lists were built separately.
        QCOMPARE(qHash(a), qHash(b));
        b.mixOffset = 0;
        QVERIFY(a != b); // absent versus 0
        a.mixOffset = 0;
        QCOMPARE(a, b);
        b.audioParams.sampleRate = 48000;
        QVERIFY(a != b);
        // Makes both equal again, so that the position is the single difference in the next check.
        b = a;
        b.position = 1us;
        QVERIFY(a != b);
        QVERIFY(a.toString().startsWith("MediaPlayerState(index: 1"));
        QVERIFY(MediaPlayerState{}.toString().endsWith("mixOffset: null)"));
    }

    void playbackStateMapping()
    {
        // Fills the state with values to be saved and values that belong to the running session,
        // so the round trip shows which of them survive.
        MediaPlayerState state = stateWith({"/a.flac", "/b.flac"}, 1, Loop::one);
        state.rate = 1.5;
        state.pitch = 0.8;
        state.volume = 30;
        state.shuffle = true;
        state.replayGain = ReplayGain::album;
        state.replayGainPreamp = 4;
        state.crossfadeDuration = 6s;
        state.exclusiveAudio = true;
        state.position = 3s;
        state.duration = 9s;
        state.playing = true;
        state.audioBitrate = 320000;
        state.audioParams.channelCount = 2;
        state.mixOffset = 1;

        const PlaybackState saved = MediaPlayerStateMappers::toPlaybackState(state);
        QCOMPARE(saved.index, 1);
        QCOMPARE(saved.playables, state.playables);
        QCOMPARE(saved.crossfadeDuration, 6s);
        QCOMPARE(saved.loop, Loop::one);
        QCOMPARE(saved.position, 3s);

        const MediaPlayerState restored = PlaybackStateMappers::toMediaPlayerState(saved);
        // Position, duration, playing, bitrate, audio parameters, mix offset and exclusive audio
        // come back at the values set below. The queue, index, rate, pitch, volume, shuffle, loop,
        // replay gain and crossfade are kept.
        MediaPlayerState expected = state;
        expected.exclusiveAudio = false;
        expected.position = 0us;
        expected.duration = 0us;
        expected.playing = false;
        expected.audioBitrate = 0;
        expected.audioParams = {};
        expected.mixOffset = std::nullopt;
        QCOMPARE(restored, expected);

        // The default state is what the settings seed.
        QCOMPARE(MediaPlayerStateMappers::toPlaybackState(MediaPlayerState{}), PlaybackState{});
    }

    void firstAndLast_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<qint64>("index");
        QTest::addColumn<int>("loop");
        QTest::addColumn<bool>("first");
        QTest::addColumn<bool>("last");
        // An empty queue is at its start and its end at once, and Loop::all does not change that.
        QTest::newRow("empty") << 0 << qint64(0) << int(Loop::off) << true << true;
        QTest::newRow("empty, loop all") << 0 << qint64(0) << int(Loop::all) << true << true;
        QTest::newRow("one item") << 1 << qint64(0) << int(Loop::off) << true << true;
        QTest::newRow("start") << 3 << qint64(0) << int(Loop::off) << true << false;
        // Loop::one repeats an item but does not join the ends of the queue, so in these rows
        // position alone decides.
        QTest::newRow("middle") << 3 << qint64(1) << int(Loop::one) << false << false;
        QTest::newRow("end") << 3 << qint64(2) << int(Loop::one) << false << true;
        // With Loop::all the queue wraps round, so neither end counts as first or last.
        QTest::newRow("start, loop all") << 3 << qint64(0) << int(Loop::all) << false << false;
        QTest::newRow("end, loop all") << 3 << qint64(2) << int(Loop::all) << false << false;
    }
    void firstAndLast()
    {
        QFETCH(int, count);
        QFETCH(qint64, index);
        QFETCH(int, loop);
        QFETCH(bool, first);
        QFETCH(bool, last);
        QStringList uris;
        for (int i = 0; i < count; ++i)
            uris.append(QStringLiteral("/%1.mp3").arg(i));
        const MediaPlayerState state = stateWith(uris, index, Loop(loop));
        QCOMPARE(isFirst(state), first);
        QCOMPARE(isLast(state), last);
        QCOMPARE(isEmpty(state), count == 0);
        QCOMPARE(isNotEmpty(state), count != 0);
    }

    void formatLabel_data()
    {
        // The rows are built after initTestCase has run, so these texts are already loaded.
        const Localization &texts = Localization::instance();
        const QString sep = " • ";
        QTest::addColumn<QString>("uri");
        QTest::addColumn<qint64>("index");
        QTest::addColumn<double>("bitrate");
        QTest::addColumn<qint64>("sampleRate"); // 0: absent
        QTest::addColumn<qint64>("channels");   // 0: absent
        QTest::addColumn<QString>("label");

        // The bitrate is cut to whole kilobits: 320,900 / 1000 is 320.9 and shows as 320, not 321.
        // The sample rate keeps one decimal: 44,100 / 1000 is 44.1.
        QTest::newRow("full") << "/music/a.flac" << qint64(0) << 320900.0 << qint64(44100) << qint64(2)
                              << "FLAC" + sep + "320 kb/s" + sep + "44.1 kHz" + sep + texts.STEREO;
        // A bitrate of 0 is left out together with its bullet, and a whole sample rate still shows
        // its decimal, 48.0.
        QTest::newRow("mono, 48 kHz") << "/m/b.ogg" << qint64(0) << 0.0 << qint64(48000) << qint64(1)
                                      << "OGG" + sep + "48.0 kHz" + sep + texts.MONO;
        QTest::newRow("six channels") << "/m/c.m4a" << qint64(0) << 0.0 << qint64(0) << qint64(6)
                                      << "M4A" + sep + QString(texts.N_CHANNELS).replace("\"N\"", "6");
        QTest::newRow("5-letter extension kept") << "/m/d.abcde" << qint64(0) << 0.0 << qint64(0) << qint64(0)
                                                 << "ABCDE";
        // Five letters is the longest extension shown. A longer one is left out, but the rest of
        // the label remains.
        QTest::newRow("6-letter extension dropped") << "/m/d.abcdef" << qint64(0) << 128000.0 << qint64(0)
                                                    << qint64(0) << "128 kb/s";
        // The dot belongs to the directory, so it must not be taken as the start of an extension.
        QTest::newRow("no extension") << "/m.dir/track" << qint64(0) << 0.0 << qint64(0) << qint64(0) << "";
        // The query is set aside before the extension is looked for; otherwise it would end up in
        // the label.
        QTest::newRow("address with query") << "https://radio.example/live.mp3?token=x" << qint64(0) << 0.0
                                            << qint64(0) << qint64(0) << "MP3";
        // Without a current item the label is empty, even though a bitrate is set.
        QTest::newRow("index past the end") << "/m/a.flac" << qint64(1) << 320000.0 << qint64(0) << qint64(0) << "";
        QTest::newRow("negative index") << "/m/a.flac" << qint64(-1) << 0.0 << qint64(0) << qint64(0) << "";
    }
    void formatLabel()
    {
        QFETCH(QString, uri);
        QFETCH(qint64, index);
        QFETCH(double, bitrate);
        QFETCH(qint64, sampleRate);
        QFETCH(qint64, channels);
        QFETCH(QString, label);
        MediaPlayerState state = stateWith({uri}, index);
        state.audioBitrate = bitrate;
        // 0 in the row leaves the field unset, which is how a missing value reaches the label.
        if (sampleRate)
            state.audioParams.sampleRate = sampleRate;
        if (channels)
            state.audioParams.channelCount = channels;
        QCOMPARE(getAudioFormatLabel(state), label);
    }

    void formatLabelOfEmptyQueue()
    {
        MediaPlayerState state;
        state.audioBitrate = 320000;
        QCOMPARE(getAudioFormatLabel(state), QString());
    }

    void replayGainLabels()
    {
        const Localization &texts = Localization::instance();
        QCOMPARE(ReplayGainMappers::toLabel(ReplayGain::off), texts.OFF);
        QCOMPARE(ReplayGainMappers::toLabel(ReplayGain::track), texts.TRACK);
        QCOMPARE(ReplayGainMappers::toLabel(ReplayGain::album), texts.ALBUM);
        // These are the words mpv expects for its replaygain option, so they are fixed and not
        // localized.
        QCOMPARE(replayGainToMpv(ReplayGain::off), "no");
        QCOMPARE(replayGainToMpv(ReplayGain::album), "album");
    }

    void loopModes()
    {
        for (Loop loop : {Loop::off, Loop::one, Loop::all})
            QCOMPARE(LoopMappers::fromPlaylistMode(LoopMappers::toPlaylistMode(loop)), loop);
        // The round trip alone would also pass if two modes were swapped in both directions, so
        // the pairs are checked by name as well.
        QVERIFY(LoopMappers::toPlaylistMode(Loop::one) == player::PlaylistMode::single);
        QVERIFY(LoopMappers::toPlaylistMode(Loop::all) == player::PlaylistMode::loop);
    }

    void mediaRoundTrip()
    {
        // The space in the path must come through as it is, not percent-encoded.
        const Playable playable{.uri = "/music/x y.flac", .title = "X", .subtitle = {"A", "B"}, .description = {"Al", "2001"}};
        const player::Media media = PlayableMappers::toMedia(playable);
        QCOMPARE(media.uri(), "/music/x y.flac");
        QCOMPARE(MediaMappers::toPlayable(media), playable);
        QCOMPARE(mapMediasToPlayables({media, media}), (QList<Playable>{playable, playable}));
        // An item without a playable attached.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, MediaMappers::toPlayable(player::Media("/music/other.flac")));
    }
};

QTEST_GUILESS_MAIN(MediaPlayerStateTest)
#include "media_player_state_test.moc"
