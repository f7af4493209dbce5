/*
 * Exercises the player's models, streams, state records and native helpers through Qt Test,
 * without opening any media for playback. Values added to a Channel reach listeners when events
 * are processed, so the stream tests add first, turn the event loop, and then compare what was
 * collected. Tests of coroutine operations wait on the returned task, which also brings its
 * exception back to the caller. The Media tests share one registry keyed by address, so those that
 * count references use addresses of their own and close their scopes before checking that the
 * entry is gone.
 */
#include "player/tests/stream_test_support.h"
#include "player/models/media.h"
#include "player/models/player_state.h"
#include "player/models/player_stream.h"
#include "player/models/tracks.h"
#include "player/native/asset_loader.h"
#include "player/native/c_text.h"
#include "player/native/fallback_bitrate_handler.h"
#include "player/platform_player.h"
#include "player/player.h"
#include "player/errors.h"
#include "testing/test_support.h"
#include "testing/wait_for.h"

#include <QCoroTask>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

using namespace player;
using namespace std::chrono_literals;

// Qt Test carries column values through QMetaType, so the types passed to addColumn and QFETCH are
// declared here. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(QList<double>)
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<player::HttpHeaders>)
Q_DECLARE_METATYPE(std::optional<QVariantMap>)

namespace {
// Lets queued deliveries run before a test looks at its results. It makes several passes because
// handling one event may post another, and a fixed number keeps a missing delivery a failed
// comparison instead of an endless wait.
void runEventLoop()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// A platform player that only counts what it is asked to do.
class RecordingPlatformPlayer : public PlatformPlayer
{
public:
    // Uses a default configuration, which playerForwardsToGivenPlatformPlayer relies on to tell
    // this player's settings from those given to the facade.
    RecordingPlatformPlayer() : PlatformPlayer(PlayerConfiguration{}) {}
    QStringList calls;
    QCoro::Task<> play(bool) override
    {
        calls << QStringLiteral("play");
        co_return;
    }
    // Logs the raw tick count, which is microseconds: a seek to 3s is recorded as "seek 3000000".
    QCoro::Task<> seek(Duration position, bool) override
    {
        calls << QStringLiteral("seek %1").arg(position.count());
        co_return;
    }
};
} // namespace

class TestPlayerModels : public QObject
{
    Q_OBJECT

private slots:
    // --- streams -------------------------------------------------------
    void distinctStream_data()
    {
        QTest::addColumn<bool>("distinct");
        QTest::addColumn<QList<double>>("added");
        QTest::addColumn<QList<double>>("delivered");
        // NaN compares unequal even to itself, so a filter that drops values equal to the last one
        // must let two in a row through.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("repeat dropped") << true << QList<double>{1, 1} << QList<double>{1};
        QTest::newRow("a b a all pass") << true << QList<double>{1, 2, 1} << QList<double>{1, 2, 1};
        QTest::newRow("runs collapse") << true << QList<double>{3, 3, 3, 4, 4, 3} << QList<double>{3, 4, 3};
        QTest::newRow("NaN never equal") << true << QList<double>{nan, nan} << QList<double>{nan, nan};
        QTest::newRow("pass-through keeps repeats") << false << QList<double>{1, 1, 1} << QList<double>{1, 1, 1};
    }
    // Runs once per row: adds the values, lets the loop deliver them, and compares what arrived.
    // With distinct set, a value is dropped when it equals the one before it, not when it was seen
    // at some earlier time, so 1, 2, 1 passes whole while 3, 3, 3, 4, 4, 3 becomes 3, 4, 3.
    void distinctStream()
    {
        QFETCH(bool, distinct);
        QFETCH(QList<double>, added);
        QFETCH(QList<double>, delivered);
        Channel<double> channel;
        QList<double> received;
        // The returned subscription is dropped on purpose: listening goes on without the handle,
        // which is needed just for cancelling.
        channel.stream(distinct).listen([&](const double &v) { received << v; });
        for (double v : added)
            channel.add(v);
        QVERIFY(received.isEmpty()); // never from inside add()
        runEventLoop();
        // Sizes are compared first because a failed QCOMPARE leaves the function, which keeps the
        // loop below from indexing past the end of delivered.
        QCOMPARE(received.size(), delivered.size());
        for (qsizetype i = 0; i < received.size(); ++i) {
            if (std::isnan(delivered[i]))
                QVERIFY(std::isnan(received[i]));
            else
                QCOMPARE(received[i], delivered[i]);
        }
    }

    // The last value used for dropping repeats belongs to each listener, not to the channel or the
    // stream object. The second 5s is a repeat for early and is dropped, but it is the first value
    // late has seen, so it must arrive. A filter shared between listeners would leave late empty.
    void lateListenerGetsValueEqualToLast()
    {
        Channel<Duration> channel;
        const auto stream = channel.stream(true);
        QList<Duration> early, late;
        stream.listen([&](const Duration &v) { early << v; });
        channel.add(5s);
        runEventLoop();
        stream.listen([&](const Duration &v) { late << v; });
        channel.add(5s);
        runEventLoop();
        QCOMPARE(early, (QList<Duration>{5s}));
        QCOMPARE(late, (QList<Duration>{5s}));
    }

    // Audio parameters and errors pass repeats through: two equal errors may be two separate
    // events. Bitrate and playlist drop them.
    void platformPlayerStreamsDedupExceptAudioParamsAndError()
    {
        RecordingPlatformPlayer player;
        QList<AudioParams> params;
        QStringList errors;
        QList<std::optional<double>> bitrates;
        QList<Playlist> playlists;
        player.stream().audioParams.listen([&](const AudioParams &p) { params << p; });
        player.stream().error.listen([&](const QString &e) { errors << e; });
        player.stream().audioBitrate.listen([&](const std::optional<double> &b) { bitrates << b; });
        player.stream().playlist.listen([&](const Playlist &p) { playlists << p; });
        // Compares addresses, not contents: stream() must hand out the same object on each call,
        // so listeners attached through separate calls share it.
        QCOMPARE(&player.stream(), &player.stream()); // built once

        const AudioParams p{QStringLiteral("s16"), 44100, QStringLiteral("stereo"), 2, QStringLiteral("stereo")};
        player.channels().audioParams.add(p);
        player.channels().audioParams.add(p);
        player.channels().error.add(QStringLiteral("boom"));
        player.channels().error.add(QStringLiteral("boom"));
        // A null bitrate is a value like any other: the first is delivered, the second is dropped
        // as a repeat, and 320000 follows.
        player.channels().audioBitrate.add(std::nullopt);
        player.channels().audioBitrate.add(std::nullopt);
        player.channels().audioBitrate.add(320000.0);
        // Rebuilt items with the same addresses and index are not delivered again.
        player.channels().playlist.add(Playlist{{Media(QStringLiteral("/a.mp3")), Media(QStringLiteral("/b.mp3"))}, 1});
        player.channels().playlist.add(Playlist{{Media(QStringLiteral("/a.mp3")), Media(QStringLiteral("/b.mp3"))}, 1});
        // The same items with another index make a different playlist, so this one is delivered
        // and becomes playlists[1].
        player.channels().playlist.add(Playlist{{Media(QStringLiteral("/a.mp3")), Media(QStringLiteral("/b.mp3"))}, 0});
        runEventLoop();
        QCOMPARE(params.size(), 2);
        QCOMPARE(errors, (QStringList{QStringLiteral("boom"), QStringLiteral("boom")}));
        QCOMPARE(bitrates, (QList<std::optional<double>>{std::nullopt, 320000.0}));
        QCOMPARE(playlists.size(), 2);
        QCOMPARE(playlists[1].index, 0);
    }

    // Listeners on separate channels see values in the order of the add() calls. If each channel
    // delivered its own backlog in one go, both positions would come together and the log would
    // lose its order; consumers that combine streams depend on this.
    void deliveryIsOrderedAcrossChannels()
    {
        Channel<bool> playing;
        Channel<Duration> position;
        QStringList log;
        playing.stream(true).listen([&](const bool &v) { log << QStringLiteral("playing %1").arg(v); });
        position.stream(true).listen([&](const Duration &v) { log << QStringLiteral("position %1").arg(v.count()); });
        position.add(1us);
        playing.add(true);
        position.add(2us);
        runEventLoop();
        QCOMPARE(log, (QStringList{"position 1", "playing 1", "position 2"}));
    }

    // Closing lets values already added go out before the end is signalled. Adding afterwards is
    // ignored without an exception, so the false leaves no trace in the log.
    void closeEndsListenersAfterPendingValues()
    {
        Channel<bool> channel;
        QStringList log;
        channel.stream(true).listen([&](const bool &v) { log << (v ? "true" : "false"); }, [&] { log << "done"; });
        channel.add(true);
        channel.close();
        channel.add(false); // rejected
        QVERIFY(channel.isClosed());
        // A listener that arrives after the close only sees the end.
        channel.stream(true).listen([&](const bool &) { log << "late value"; }, [&] { log << "late done"; });
        runEventLoop();
        QCOMPARE(log, (QStringList{"true", "done", "late done"}));
    }

    // Shows the two ways to stop listening: cancelling the subscription, or destroying the context
    // object the listener was tied to. Both listeners get 1, which is delivered before either is
    // stopped, and neither gets 2.
    void cancelledAndContextBoundListenersStop()
    {
        Channel<int> channel;
        QList<int> a, b;
        auto subscription = channel.stream(false).listen([&](const int &v) { a << v; });
        // Has no parent, because the test itself deletes it to end the second listener.
        auto *context = new QObject;
        channel.stream(false).listen(context, [&](const int &v) { b << v; });
        channel.add(1);
        runEventLoop();
        subscription.cancel();
        delete context;
        channel.add(2);
        runEventLoop();
        QCOMPARE(a, QList<int>{1});
        QCOMPARE(b, QList<int>{1});
    }

    // Disposal must finish its work even when a release callback fails. The first callback throws,
    // yet the second still runs, in the order of registration, and the exception does not come out
    // of dispose(), since waitFor would pass it on and fail the test.
    void disposeEndsEveryStreamAndRunsReleaseCallbacks()
    {
        RecordingPlatformPlayer player;
        int ended = 0;
        const PlayerStream &s = player.stream();
        auto done = [&] { ++ended; };
        streamtest::onEveryStreamEnd(s, done);
        QStringList ran;
        // The co_return after the throw cannot be reached but makes the lambda a coroutine, so the
        // exception is kept in the task instead of leaving the call itself.
        player.releaseCallbacks.push_back([&]() -> QCoro::Task<> {
            ran << "first";
            throw std::runtime_error("release failed");
            co_return;
        });
        player.releaseCallbacks.push_back([&]() -> QCoro::Task<> {
            ran << "second";
            co_return;
        });
        testsupport::waitFor(player.dispose());
        // One end signal is expected for each stream that onEveryStreamEnd attaches to, so this
        // number has to change together with that helper.
        QCOMPARE(ended, 15);
        QCOMPARE(ran, (QStringList{"first", "second"}));
        QVERIFY(player.channels().log.isClosed());
    }

    // RecordingPlatformPlayer overrides just play and seek, so these calls land in the base class.
    // Its error surfaces when the task is waited for, and QFAIL catches the case where nothing is
    // thrown.
    void baseOperationsAreNotImplemented()
    {
        RecordingPlatformPlayer platform;
        try {
            testsupport::waitFor(platform.setVolume(10));
            QFAIL("no error");
        } catch (const UnimplementedError &error) {
            // The message says "volume" although the method is setVolume; the exact text is part
            // of what is checked.
            QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("[PlatformPlayer.volume] is not implemented"));
        }
        try {
            testsupport::waitFor(platform.open(Media(QStringLiteral("/x.mp3"))));
            QFAIL("no error");
        } catch (const UnimplementedError &error) {
            QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("[PlatformPlayer.open] is not implemented"));
        }
    }

    void playerForwardsToGivenPlatformPlayer()
    {
        auto platform = std::make_unique<RecordingPlatformPlayer>();
        // Taken before the move, which empties the unique_ptr. The pointer stays usable as long as
        // the facade, now the owner, is alive.
        auto *raw = platform.get();
        PlayerConfiguration configuration;
        configuration.title = QStringLiteral("ignored");
        Player facade(configuration, std::move(platform));
        QCOMPARE(facade.platformPlayer(), raw);
        // A platform player passed in keeps its own configuration: the title "ignored" must not
        // reach it.
        QCOMPARE(facade.platformPlayer()->configuration().title, PlayerConfiguration{}.title);
        testsupport::waitFor(facade.play());
        testsupport::waitFor(facade.seek(3s));
        QCOMPARE(raw->calls, (QStringList{"play", "seek 3000000"}));
        // The same address means the facade exposes the platform player's state directly, so it
        // cannot go stale as a copy could.
        QCOMPARE(&facade.state(), &raw->state());
    }

    // --- state -----------------------------------------------------------
    void stateCopyWithKeepsOmittedOptionals()
    {
        PlayerState state;
        QVERIFY(state.toString().startsWith(QStringLiteral("Player(playlist: ")));
        state = state.copyWith({.audioBitrate = 128000.0, .width = 640});
        state = state.copyWith({.playing = true});
        QCOMPARE(state.audioBitrate, std::optional<double>(128000.0));
        QCOMPARE(state.width, std::optional<qint64>(640));
        QVERIFY(state.playing);
        QCOMPARE(state.volume, 100.0);
        QCOMPARE(state.audioDevices, QList<AudioDevice>{AudioDevice::defaultDevice()});
    }

    // QList shares its storage until someone writes to it, so copying a state with 100000 items
    // costs no more than a reference count. Equal data pointers prove it. The comparison must use
    // constData(), because data() on a shared, non-const list would detach it and make a copy.
    void largePlaylistIsSharedNotCopied()
    {
        QList<Media> medias;
        medias.reserve(100000);
        for (int i = 0; i < 100000; ++i)
            medias << Media(QStringLiteral("/music/%1.flac").arg(i));
        PlayerState state;
        state = state.copyWith({.playlist = Playlist{medias, 7}});
        const PlayerState next = state.copyWith({.position = 1s});
        // Both records use the same storage: publishing a position copies no list.
        QCOMPARE(next.playlist.medias.constData(), state.playlist.medias.constData());
        QCOMPARE(next.playlist.medias.constData(), medias.constData());
    }

    // --- models ------------------------------------------------------------
    void modelEquality()
    {
        // The second argument plays no part in equality: devices with the same name are equal
        // whatever their descriptions, and the tracks below are matched by id despite their
        // titles.
        QCOMPARE(AudioDevice(QStringLiteral("pulse"), QStringLiteral("A")),
                 AudioDevice(QStringLiteral("pulse"), QStringLiteral("B")));
        QCOMPARE(AudioTrack::auto_(), AudioTrack(QStringLiteral("auto"), QStringLiteral("Some title")));
        QVERIFY(AudioTrack::auto_().id == VideoTrack::auto_().id);
        static_assert(!std::is_same_v<AudioTrack, VideoTrack>, "kinds are distinct types, never equal");
        QCOMPARE(Tracks().audio, (QList<AudioTrack>{AudioTrack::auto_(), AudioTrack::no()}));

        // The extras differ, 1 against 2, but the playlists are equal because items are compared
        // by address. Their hashes must then agree as well, or hashed containers would treat equal
        // playlists as different.
        const Playlist a{{Media(QStringLiteral("/x/a.mp3"), {.extras = QVariantMap{{"k", 1}}})}, 0};
        const Playlist b{{Media(QStringLiteral("/x/a.mp3"), {.extras = QVariantMap{{"k", 2}}})}, 0};
        QCOMPARE(a, b);
        // The null first argument keeps the items, so just the index changes from 0 to 1, and that
        // is enough to make the playlists unequal.
        QVERIFY(!(a == a.copyWith(std::nullopt, 1)));
        QCOMPARE(qHash(a), qHash(b));
    }

    // File addresses become plain paths with their escapes decoded, while network addresses go the
    // other way and get their spaces escaped. Plain paths and other schemes such as fd stay as
    // given.
    void normalizeUri_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("file address") << "file:///music/a%20b.mp3" << "/music/a b.mp3";
        QTest::newRow("plain path") << "/music/a b.mp3" << "/music/a b.mp3";
        QTest::newRow("network") << "https://example.com/a b.mp3" << "https://example.com/a%20b.mp3";
        QTest::newRow("other") << "fd://3" << "fd://3";
        QTest::newRow("folder") << "/music/Album" << "/music/Album";
    }
    void normalizeUri()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(Media::normalizeURI(input), expected);
    }

    // Both spellings name one file and have to compare equal, so it does not matter which form a
    // caller used when building a playlist.
    void fileAddressAndPathAreEqualMedia()
    {
        QCOMPARE(Media(QStringLiteral("file:///music/x.flac")), Media(QStringLiteral("/music/x.flac")));
    }

    // Follows one address from unknown, through several living Media, back to unused. A count is
    // empty for an address not yet seen but zero once its last Media has gone, and by then the
    // stored extras and headers are gone too.
    void registryLifeCycle()
    {
        const QString uri = QStringLiteral("/registry/test-track.flac");
        QVERIFY(!Media::refCount(uri));
        const QVariantMap extras{{QStringLiteral("title"), QStringLiteral("E")}};
        {
            // Held in an optional so that it can be destroyed in the middle of the scope, while
            // other is still alive.
            auto first = std::make_optional<Media>(uri, Media::Options{.extras = extras, .httpHeaders = HttpHeaders{{"A", "1"}}});
            QCOMPARE(Media::refCount(uri), std::optional<qint64>(1));
            {
                const Media bare(uri);
                const Media copy = bare; // a copy is the same object, not a new one
                QCOMPARE(bare.extras(), std::optional<QVariantMap>(extras));
                QCOMPARE(bare.httpHeaders()->value("A"), QStringLiteral("1"));
                // first and bare make two; copy adds nothing.
                QCOMPARE(Media::refCount(uri), std::optional<qint64>(2));
            }
            QCOMPARE(Media::refCount(uri), std::optional<qint64>(1));
            // The newest construction decides what later bare ones inherit.
            const Media other(uri, {.extras = QVariantMap{{QStringLiteral("title"), QStringLiteral("F")}}});
            QCOMPARE(Media(uri).extras()->value("title").toString(), QStringLiteral("F"));
            // Leaves other as the last holder of the address, so the entry is released when the
            // scope closes.
            first.reset();
        }
        QCOMPARE(Media::refCount(uri), std::optional<qint64>(0));
        QVERIFY(!Media::cacheEntry(uri));
        // Constructed after the entry was dropped, so it has nothing to inherit: neither extras
        // nor headers may come back from earlier objects.
        const Media fresh(uri);
        QVERIFY(!fresh.extras());
        QVERIFY(!fresh.httpHeaders());
    }

    // The newest construction of an address decides what bare ones inherit
    // even once it is gone, as long as some Media of the address lives.
    void registryKeepsTheNewestDataAfterItGoes()
    {
        const QString uri = QStringLiteral("/registry/newest-gone.flac");
        // Returns "none" for absent extras, so they cannot be confused with a map that merely
        // lacks a title.
        auto title = [](const std::optional<QVariantMap> &extras) {
            return extras ? extras->value(QStringLiteral("title")).toString() : QStringLiteral("none");
        };
        {
            const Media older(uri, {.extras = QVariantMap{{QStringLiteral("title"), QStringLiteral("E")}}});
            auto newest = std::make_optional<Media>(
                uri, Media::Options{.extras = QVariantMap{{QStringLiteral("title"), QStringLiteral("F")}},
                                    .httpHeaders = HttpHeaders{{"A", "1"}}});
            // The newest Media goes while older, carrying "E", stays. The entry must still say
            // "F": it does not fall back to the data of the survivor.
            newest.reset();
            QCOMPARE(Media::refCount(uri), std::optional<qint64>(1));
            QCOMPARE(title(Media::cacheEntry(uri)->extras), QStringLiteral("F"));
            {
                const Media bare(uri);
                QCOMPARE(title(bare.extras()), QStringLiteral("F"));
                QCOMPARE(bare.httpHeaders(), std::optional<HttpHeaders>(HttpHeaders{{"A", "1"}}));
            }
            // The bare one was the newest then: it handed on the same.
            QCOMPARE(title(Media(uri).extras()), QStringLiteral("F"));
            // Gives new extras but no headers. Its "G" replaces "F" for later bare constructions,
            // and the headers A: 1 carry on from before.
            auto another = std::make_optional<Media>(uri, Media::Options{.extras = QVariantMap{{QStringLiteral("title"), QStringLiteral("G")}}});
            // (Headers not given are inherited, as extras are.)
            QCOMPARE(Media(uri).httpHeaders(), std::optional<HttpHeaders>(HttpHeaders{{"A", "1"}}));
            another.reset();
            QCOMPARE(title(Media(uri).extras()), QStringLiteral("G"));
            // Later constructions change the registry entry, not the Media that already exist.
            QCOMPARE(title(older.extras()), QStringLiteral("E"));
        }
        QCOMPARE(Media::refCount(uri), std::optional<qint64>(0));
        QVERIFY(!Media::cacheEntry(uri));
        QVERIFY(!Media(uri).extras());
    }

    // Optional fields keep whether they were given, a zero or an empty map
    // as much as any other value; a bare construction of the address
    // inherits the headers (and their absence) with the extras.
    void optionalFieldsKeepTheirPresence_data()
    {
        QTest::addColumn<std::optional<qint64>>("start");
        QTest::addColumn<std::optional<qint64>>("end");
        QTest::addColumn<std::optional<HttpHeaders>>("headers");
        QTest::addColumn<std::optional<QVariantMap>>("extras");
        QTest::newRow("none") << std::optional<qint64>() << std::optional<qint64>() << std::optional<HttpHeaders>()
                              << std::optional<QVariantMap>();
        // Guards against treating zero or an empty map as "not given": each must come back as a
        // present value.
        QTest::newRow("zeros and empty maps") << std::optional<qint64>(0) << std::optional<qint64>(0)
                                              << std::optional<HttpHeaders>(HttpHeaders{})
                                              << std::optional<QVariantMap>(QVariantMap{});
        // The negative start must come back unchanged, neither clamped nor dropped. The end is
        // 7000000 microseconds, or 7 s.
        QTest::newRow("values") << std::optional<qint64>(-5) << std::optional<qint64>(7000000)
                                << std::optional<HttpHeaders>(HttpHeaders{{"A", "1"}})
                                << std::optional<QVariantMap>(QVariantMap{{QStringLiteral("k"), 1}});
    }
    void optionalFieldsKeepTheirPresence()
    {
        QFETCH(std::optional<qint64>, start);
        QFETCH(std::optional<qint64>, end);
        QFETCH(std::optional<HttpHeaders>, headers);
        QFETCH(std::optional<QVariantMap>, extras);
        auto duration = [](std::optional<qint64> us) {
            return us ? std::optional<Duration>(Duration(*us)) : std::nullopt;
        };
        // Builds a separate address from each row's name, so the rows do not share a registry
        // entry.
        const QString uri = QStringLiteral("/registry/%1.flac").arg(QString::fromLatin1(QTest::currentDataTag()));
        const Media media(uri, {.extras = extras, .httpHeaders = headers, .start = duration(start), .end = duration(end)});
        QCOMPARE(media.start(), duration(start));
        QCOMPARE(media.end(), duration(end));
        QCOMPARE(media.httpHeaders(), headers);
        QCOMPARE(media.extras(), extras);
        QVERIFY(!media.extrasSource()); // a map is no source
        const Media bare(uri);
        QCOMPARE(bare.httpHeaders(), headers);
        QCOMPARE(bare.extras(), extras);
        // Start and end belong to one Media and are not handed on, unlike headers and extras.
        QVERIFY(!bare.start() && !bare.end());
        QCOMPARE(Media::cacheEntry(uri)->httpHeaders, headers);
    }

    // Extras attached as a source are built when read, and the registry hands
    // the source on to bare constructions of the address like a map.
    void registryHandsOnAnExtrasSource()
    {
        // Builds its map anew on each call, so equality of the extras is checked by content and
        // equality of the source by pointer.
        struct Source : MediaExtras
        {
            QVariantMap toMap() const override { return {{QStringLiteral("title"), QStringLiteral("S")}}; }
        };
        const QString uri = QStringLiteral("/registry/source-track.flac");
        const auto source = std::make_shared<const Source>();
        const QVariantMap expected{{QStringLiteral("title"), QStringLiteral("S")}};
        {
            const Media first(uri, {.extrasSource = source});
            QCOMPARE(first.extras(), std::optional<QVariantMap>(expected));
            QCOMPARE(first.extrasSource(), std::shared_ptr<const MediaExtras>(source));
            const Media bare(uri);
            QCOMPARE(bare.extrasSource(), std::shared_ptr<const MediaExtras>(source));
            QCOMPARE(bare.extras(), std::optional<QVariantMap>(expected));
            QCOMPARE(Media::cacheEntry(uri)->extras, std::optional<QVariantMap>(expected));
            // Counts first and bare. The temporary Media built further down live just to the end
            // of their statements.
            QCOMPARE(Media::refCount(uri), std::optional<qint64>(2));
            // A map given later takes the source's place for later bare ones.
            const Media mapped(uri, {.extras = QVariantMap{{QStringLiteral("title"), QStringLiteral("M")}}});
            // An explicit map wins over the source that this address would otherwise hand on, so a
            // Media does not end up with both.
            QVERIFY(!mapped.extrasSource());
            QVERIFY(!Media(uri).extrasSource());
            QCOMPARE(Media(uri).extras()->value("title").toString(), QStringLiteral("M"));
            QCOMPARE(first.extras(), std::optional<QVariantMap>(expected));
        }
        QCOMPARE(Media::refCount(uri), std::optional<qint64>(0));
        QVERIFY(!Media::cacheEntry(uri));
        // The local variable is the one owner left, which shows that first, bare and the registry
        // entry have all let go of the source.
        QCOMPARE(source.use_count(), 1); // the registry holds it no longer
        QVERIFY(!Media(uri).extras());
    }

    // --- native utilities ------------------------------------------------
    void toTextRepairsWindows1252_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        // A lone E9 byte is not valid UTF-8, so the text is read as Windows-1252 and gives an
        // accented e.
        QTest::newRow("windows-1252") << QByteArray("\x63\x61\x66\xE9") << QStringLiteral("caf\u00E9");
        QTest::newRow("euro and quotes") << QByteArray("\x80 \x93x\x94") << QStringLiteral("\u20AC \u201Cx\u201D");
        // Starts with a valid two-byte UTF-8 sequence, so the text stays UTF-8 and the stray byte
        // becomes the replacement character. Reading it all as Windows-1252 would garble the part
        // that was right.
        QTest::newRow("utf-8 then stray byte") << QByteArray("\xC3\xA9\xE9") << QStringLiteral("\u00E9\uFFFD");
        QTest::newRow("ascii") << QByteArray("plain text") << QStringLiteral("plain text");
        QTest::newRow("utf-8") << QByteArray("\xC3\xA9t\xC3\xA9") << QStringLiteral("\u00E9t\u00E9");
    }
    void toTextRepairsWindows1252()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QCOMPARE(toText(bytes.constData()), expected);
    }
    // A null pointer is a caller's mistake and is reported by an exception, not turned into empty
    // text.
    void toTextRefusesNull()
    {
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, toText(nullptr));
    }

    // Support depends on the extension, in any letter case, and on the file being local. A file
    // address counts as local, while the network row is refused although it also ends in flac.
    void fallbackBitrateSupport_data()
    {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<bool>("supported");
        QTest::newRow("flac") << "/m/a.flac" << true;
        QTest::newRow("FLAC upper") << "/m/a.FLAC" << true;
        QTest::newRow("Opus mixed") << "/m/a.Opus" << true;
        QTest::newRow("m4a") << "/m/a.m4a" << true;
        QTest::newRow("aac") << "/m/a.aac" << true;
        QTest::newRow("ogg") << "file:///m/a.ogg" << true;
        QTest::newRow("mp3") << "/m/a.mp3" << false;
        QTest::newRow("network flac") << "https://example.com/a.flac" << false;
    }
    void fallbackBitrateSupport()
    {
        QFETCH(QString, uri);
        QFETCH(bool, supported);
        QCOMPARE(FallbackBitrateHandler::supported(uri), supported);
    }

    // The bitrate is the file size in bits over the length in whole seconds. 4000000 bytes are
    // 32000000 bits; 200.9 s counts as 200 s, giving 160000, where the exact length would give
    // about 159283. At 500 ms the exact 0.5 s is used, giving 64000000. A missing file or a zero
    // length gives 0.
    void fallbackBitrateValues()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("big.flac"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Sets the size without writing any data, which is enough because these results depend on
        // the size and not on the content.
        QVERIFY(file.resize(4000000));
        file.close();
        QCOMPARE(FallbackBitrateHandler::calculateBitrate(path, Duration(200900000)), 160000.0);
        QCOMPARE(FallbackBitrateHandler::calculateBitrate(dir.filePath("missing.flac"), 10s), 0.0);
        // Shorter than one second: the exact length, never a division by zero.
        QCOMPARE(FallbackBitrateHandler::calculateBitrate(path, 500ms), 64000000.0);
        QCOMPARE(FallbackBitrateHandler::calculateBitrate(path, Duration(0)), 0.0);
        const QString flac = testsupport::fixture(QStringLiteral("tone.flac"));
        const double rate = FallbackBitrateHandler::calculateBitrate(flac, 900ms);
        // Checked loosely, since the size of the fixture is not fixed here; what matters is that a
        // length under one second gives a usable number.
        QVERIFY(std::isfinite(rate) && rate > 0);
    }

    void assetKey()
    {
        // The scheme and all slashes before the key are removed, and the space is escaped, while
        // the slash inside the key stays a separator.
        QCOMPARE(AssetLoader::encodeAssetKey(QStringLiteral("asset:///images/my cover.png")),
                 QStringLiteral("images/my%20cover.png"));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, AssetLoader::load(QStringLiteral("asset://missing/x.png")));
        // normalizeURI falls back to the plain text for a missing asset.
        QCOMPARE(Media::normalizeURI(QStringLiteral("asset://missing/x.png")), QStringLiteral("asset://missing/x.png"));
    }
};

// Creates a QCoreApplication, which processEvents needs, without requiring a display. The moc
// include below is needed because the Q_OBJECT class is defined in a source file, not a header.
QTEST_GUILESS_MAIN(TestPlayerModels)
#include "tst_player_models.moc"
