/*
 * Drives NativePlayer objects over a real libmpv and checks that the player's state, its streams
 * and libmpv's own properties agree after queue operations, playback, shuffling, errors and
 * disposal. Tests that need a report libmpv would not give on demand build an mpv_event on the
 * stack and pass it to the player's handler. What an operation must settle itself is compared as
 * soon as it returns, while what arrives by a libmpv report is polled with the QTRY macros. The
 * delivery setting is shared by all players, so the tests that change it put it back before the
 * next one runs.
 */
#include "player/tests/stream_test_support.h"
#include "player/errors.h"
#include "player/native/fallback_bitrate_handler.h"
#include "player/native/initializer.h"
#include "player/native/mpv_api.h"
#include "player/native_player.h"
#include "player/player.h"
#include "player/tests/native_test_support.h"
#include "testing/wait_for.h"
#include "player/vivaplay.h"
#include "testing/test_support.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using namespace player;
using namespace std::chrono_literals;

// Lets the delivery type be a column of test data. The macro has to stand outside any namespace
// and before the first use of the type in addColumn or QFETCH.
Q_DECLARE_METATYPE(player::Initializer::Delivery)

using namespace nativetest;

namespace player {
// Hands made-up libmpv events to a player's handler.
struct NativePlayerEventProbe
{
    // Waits for the handler's task to finish before returning. The event and all it points to can
    // therefore live on the caller's stack, and the state can be checked on the next line.
    static void deliver(NativePlayer &player, mpv_event &event) { testsupport::waitFor(player.handler(&event)); }
};
} // namespace player

namespace {

// A node map built from keys and nodes, valid while the object lives.
struct NodeMap
{
    // Owns the key bytes. The pointers handed to libmpv's types lead in here, so this must outlive
    // every use of the built node.
    std::vector<QByteArray> keyStore;
    std::vector<char *> keys;
    std::vector<mpv_node> values;
    std::vector<QByteArray> texts;
    // node points to list, and list points into the vectors above. A later add can move those
    // arrays, and a copy of the object would still point into the first one, so build comes last
    // and the object stays where it is.
    mpv_node_list list{};
    mpv_node node{};

    // Returns the map itself, so calls can be chained, as in integer("dw", 1920).integer("dh",
    // 1080).
    NodeMap &integer(const char *key, int64_t value)
    {
        mpv_node n{};
        // format says which member of the union is valid, so the two are set together.
        n.format = MPV_FORMAT_INT64;
        n.u.int64 = value;
        return add(key, n);
    }
    // Pushes one key and one value each time, which keeps entry i of both vectors a pair. A
    // repeated key is not merged but becomes a second entry. The node is copied as it is, so
    // anything it points to must stay alive elsewhere.
    NodeMap &add(const char *key, mpv_node value)
    {
        keyStore.emplace_back(key);
        values.push_back(value);
        return *this;
    }
    mpv_node *build()
    {
        // Starting from an empty list lets build run again after more entries without listing the
        // earlier keys twice.
        keys.clear();
        for (QByteArray &key : keyStore)
            keys.push_back(key.data());
        // One count serves both arrays, which holds because add never grows one without the other.
        list.num = int(values.size());
        list.values = values.data();
        list.keys = keys.data();
        node.format = MPV_FORMAT_NODE_MAP;
        node.u.list = &list;
        return &node;
    }
};

// data must point to the type that format names: an int for MPV_FORMAT_FLAG, an mpv_node for
// MPV_FORMAT_NODE. Nothing here checks it, and a wrong pair would make the handler read the wrong
// memory.
void sendProperty(NativePlayer &player, const char *name, mpv_format format, void *data)
{
    mpv_event_property property{name, format, data};
    mpv_event event{};
    event.event_id = MPV_EVENT_PROPERTY_CHANGE;
    event.data = &property;
    NativePlayerEventProbe::deliver(player, event);
}

void sendFlag(NativePlayer &player, const char *name, bool value)
{
    // A libmpv flag is an int, not a bool. A pointer to the bool itself would have the handler
    // read beyond it.
    int flag = value ? 1 : 0;
    sendProperty(player, name, MPV_FORMAT_FLAG, &flag);
}

// Sends the text as a string inside a node, not as MPV_FORMAT_STRING.
void sendText(NativePlayer &player, const char *name, const char *text)
{
    mpv_node node{};
    node.format = MPV_FORMAT_STRING;
    // The node's member is a plain char pointer though the tests pass string literals, so the text
    // may only be read on the way.
    node.u.string = const_cast<char *>(text);
    sendProperty(player, name, MPV_FORMAT_NODE, &node);
}

// Sets the level as text only. The numeric log_level stays zero, so what the tests show about
// levels rests on the word, such as "error" or "warn".
void sendLog(NativePlayer &player, const char *prefix, const char *level, const char *text)
{
    mpv_event_log_message message{};
    message.prefix = prefix;
    message.level = level;
    message.text = text;
    mpv_event event{};
    event.event_id = MPV_EVENT_LOG_MESSAGE;
    event.data = &message;
    NativePlayerEventProbe::deliver(player, event);
}

} // namespace

// Each test makes its own player and shares little with the others: the static settings, the bit
// rate cache and m_tmp. As initTestCase makes m_tmp the folder for temporary files, a list file
// left by one test would also show up in a later test's leftFiles check.
class TestNativePlayer : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;

    // What is left in the temporary folder but libmpv's disk cache files
    // (made there for every opened item, and deleted by libmpv itself right
    // after they are made).
    QStringList leftFiles() const
    {
        // Hidden entries are not listed, because QDir::Hidden is not among the filters.
        QStringList left = QDir(m_tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        left.removeIf([](const QString &name) { return name.startsWith(QLatin1String("mpv-cache-")); });
        return left;
    }

public:
    // Registers the type in the constructor, which runs before any data function can build a row
    // with it.
    TestNativePlayer() { qRegisterMetaType<Initializer::Delivery>(); }

private slots:
    // Runs once, before all tests. The environment is set before ensureInitialized and before the
    // first player exists, so whatever reads it from then on sees these values.
    void initTestCase()
    {
        // Without a folder the path would be of no use to any test. A failure in initTestCase
        // makes Qt Test skip them all.
        QVERIFY(m_tmp.isValid());
        // List files land here, so that the tests can see them go.
        qputenv("TMPDIR", QFile::encodeName(m_tmp.path()));
        // In libmpv, null is the audio output that discards the sound, so playing with it needs no
        // sound device.
        qputenv("SONARELL_MPV_AO", "null");
        Vivaplay::ensureInitialized();
    }

    // Both ways of getting libmpv's events to the player must give the same play-through, so the
    // test runs once with each.
    void playsQueueThroughToCompleted_data()
    {
        QTest::addColumn<Initializer::Delivery>("delivery");
        QTest::newRow("wake-up callback") << Initializer::Delivery::callback;
        QTest::newRow("waiting worker") << Initializer::Delivery::worker;
    }
    void playsQueueThroughToCompleted()
    {
        QFETCH(Initializer::Delivery, delivery);
        Initializer::setDelivery(delivery);
        // Declared before the player and so destroyed after it: the setting goes back only once
        // the player is gone, and also when a failed check leaves the test early.
        auto restore = qScopeGuard([] { Initializer::setDelivery(std::nullopt); });
        TestPlayer p({}, true);
        // Listens before the open, so the report of the first item cannot be missed.
        PlayThrough played(*p);
        testsupport::waitFor(p->open(Playlist{mediasOf(QStringLiteral("ABF")), 0}));
        QVERIFY(p->state().playing);
        // (libmpv also reports the end of each item on its way.)
        QTRY_VERIFY_WITH_TIMEOUT(played.endedAt(2), kTimeout);
        QVERIFY2(!p->state().playing, qPrintable(played.reports.join(", ")));
        // Each place appears exactly once and in order. An item skipped, or an index published
        // twice, would give another list.
        QCOMPARE(played.indexes, (QList<int>{0, 1, 2}));
        QVERIFY2(p.errors.isEmpty(), qPrintable(p.errors.join('\n')));
        QVERIFY2(leftFiles().isEmpty(), qPrintable(leftFiles().join(','))); // the list file is gone
    }

    void openAtIndexPaused()
    {
        TestPlayer p;
        QList<Playlist> published;
        // Listening starts before the open, and the checks below look at the first playlist
        // published, not the last: the right index must be there from the start and not be put
        // right by a later libmpv report.
        p->stream().playlist.listen([&](const Playlist &playlist) { published << playlist; });
        testsupport::waitFor(p->open(Playlist{mediasOf(QStringLiteral("ABC")), 2}, false));
        QVERIFY(!published.isEmpty());
        QCOMPARE(lettersOf(published.first().medias), QStringLiteral("ABC"));
        QCOMPARE(published.first().index, 2);
        QTRY_COMPARE_WITH_TIMEOUT(mpvProperty(*p, "playlist-playing-pos"), QStringLiteral("2"), kTimeout);
        // Read without polling, which is sound since the pause belongs to what the open has
        // already waited for.
        QCOMPARE(mpvProperty(*p, "pause"), QStringLiteral("yes"));
        // libmpv is compared with the sanitized form of the addresses, because its list holds them
        // in that form and not always as the caller wrote them.
        QCOMPARE(mpvPlaylist(*p), sanitized(mediasOf(QStringLiteral("ABC"))));
        QVERIFY(!p->state().playing);
        QTRY_COMPARE_WITH_TIMEOUT(p->state().playlist.index, 2, kTimeout);
        QVERIFY2(p.errors.isEmpty(), qPrintable(p.errors.join('\n')));
    }

    // The queue an open sets is the state's when the open returns, whether
    // or not libmpv has reported its playing item by then; the same queue
    // opened again at the same place too (its playlist is not published
    // again, so a caller can only read it from the state). Before, the stop
    // inside the open emptied the state's queue until libmpv's report came,
    // which on a busy machine came after the open had returned.
    void openedQueueIsInTheStateWhenOpenReturns_data()
    {
        QTest::addColumn<Initializer::Delivery>("delivery");
        QTest::addColumn<bool>("play");
        QTest::newRow("wake-up callback, playing") << Initializer::Delivery::callback << true;
        QTest::newRow("wake-up callback, paused") << Initializer::Delivery::callback << false;
        QTest::newRow("waiting worker, playing") << Initializer::Delivery::worker << true;
        QTest::newRow("waiting worker, paused") << Initializer::Delivery::worker << false;
    }
    void openedQueueIsInTheStateWhenOpenReturns()
    {
        QFETCH(Initializer::Delivery, delivery);
        QFETCH(bool, play);
        Initializer::setDelivery(delivery);
        auto restore = qScopeGuard([] { Initializer::setDelivery(std::nullopt); });
        TestPlayer p;
        // Whether libmpv's report comes before or after the return is a matter of timing, so one
        // open could pass by luck. From the second round on, the queue held before is equal to the
        // new one, which is the case of the same queue opened again.
        for (int open = 0; open < 20; ++open) {
            const QList<Media> medias = mediasOf(QStringLiteral("ABC"));
            testsupport::waitFor(p->open(Playlist{medias, 1}, play));
            // Copied right after the wait, with no event loop run in between, so a late report
            // cannot fill in a queue that was missing at the return.
            const Playlist held = p->state().playlist;
            // isSharedWith compares storage, not contents. An equal list with storage of its own,
            // such as one rebuilt from libmpv's report, would fail here.
            QVERIFY2(held.medias.isSharedWith(medias) && held.index == 1,
                     qPrintable(QStringLiteral("open %1: %2 items at %3").arg(open).arg(held.medias.size()).arg(held.index)));
        }
        QTRY_COMPARE_WITH_TIMEOUT(mpvProperty(*p, "playlist-playing-pos"), QStringLiteral("1"), kTimeout);
        QVERIFY2(p.errors.isEmpty(), qPrintable(p.errors.join('\n')));
    }

    void openSingleMediaPlays()
    {
        TestPlayer p;
        testsupport::waitFor(p->open(Media(fixtureOf('D'))));
        QCOMPARE(mpvProperty(*p, "pause"), QStringLiteral("no"));
        QTRY_COMPARE_WITH_TIMEOUT(mpvProperty(*p, "playlist-playing-pos"), QStringLiteral("0"), kTimeout);
        // A position above zero shows that time really runs. The playing place alone would also be
        // reported for a paused item.
        QTRY_VERIFY_WITH_TIMEOUT(p->state().position > 0us, kTimeout);
        QCOMPARE(p->state().playlist.medias.size(), 1);
    }

    // Follows an item's start option into libmpv and out again. The option is 2500 ms, libmpv
    // counts in seconds, so its start property reads 2.5 while the first item is loaded and none
    // once that item has been unloaded.
    void startPositionAndUnload()
    {
        TestPlayer p;
        testsupport::waitFor(p->open(Playlist{{Media(fixtureOf('D'), {.start = 2500ms}), Media(fixtureOf('B'))}, 0}, false));
        // time-pos reads as empty until the item has begun, and an empty text would turn into 0.0
        // in the next check.
        QTRY_VERIFY_WITH_TIMEOUT(!mpvProperty(*p, "time-pos").isEmpty(), kTimeout);
        QVERIFY2(qAbs(mpvProperty(*p, "time-pos").toDouble() - 2.5) < 0.05, qPrintable(mpvProperty(*p, "time-pos")));
        QCOMPARE(mpvProperty(*p, "start").toDouble(), 2.5);
        testsupport::waitFor(p->jump(1)); // unloads the first item
        QTRY_COMPARE_WITH_TIMEOUT(mpvProperty(*p, "playlist-playing-pos"), QStringLiteral("1"), kTimeout);
        QCOMPARE(mpvProperty(*p, "start"), QStringLiteral("none"));
        // The second item starts from its beginning: no start is left over.
        QTRY_VERIFY_WITH_TIMEOUT(!mpvProperty(*p, "time-pos").isEmpty() && mpvProperty(*p, "time-pos").toDouble() < 1.0,
                                 kTimeout);
        // The state's position follows by report, so it may still show about 2.5 s from the first
        // item for a moment.
        QTRY_VERIFY_WITH_TIMEOUT(p->state().position < 1s, kTimeout);
    }

    void bitRates()
    {
        TestPlayer p;
        const QString flac = fixtureOf('A');
        // Opened paused: the bit rate of the FLAC file must be known without playing it.
        testsupport::waitFor(p->open(Media(flac), false));
        // FLAC: from the file size and the whole seconds of the duration.
        QTRY_VERIFY_WITH_TIMEOUT(p->state().audioBitrate.has_value() && p->state().duration > 0us, kTimeout);
        // Computed again from the same file and the duration the state shows, so the test needs no
        // fixed number. It does need the duration first, hence the wait above for both values.
        QCOMPARE(*p->state().audioBitrate, FallbackBitrateHandler::calculateBitrate(flac, p->state().duration));
        // The cache is static and keyed by the address as given, so the value outlives this
        // player.
        QCOMPARE(NativePlayer::audioBitrateCache().value(flac), *p->state().audioBitrate);
        // MP3 at 128 kb/s: as libmpv reports it.
        testsupport::waitFor(p->open(Media(fixtureOf('B'))));
        // Accepts values between 112000 and 144000. The state may still hold the FLAC rate at
        // first, so the whole condition is polled and not just whether there is a value.
        QTRY_VERIFY_WITH_TIMEOUT(p->state().audioBitrate && qAbs(*p->state().audioBitrate - 128000) < 16000, kTimeout);
    }

    void unreadableFileReachesErrorStream()
    {
        TestPlayer p;
        QStringList errors;
        p->stream().error.listen([&](const QString &e) { errors << e; });
        // The open itself must return without an exception although the file does not exist. The
        // failure is told through the error stream alone.
        testsupport::waitFor(p->open(Media(m_tmp.filePath(QStringLiteral("missing.mp3")))));
        QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), kTimeout);
    }

    void stopEmptiesTheQueue()
    {
        TestPlayer p;
        testsupport::waitFor(p->open(Playlist{mediasOf(QStringLiteral("AB")), 1}));
        testsupport::waitFor(p->setVolume(70));
        // Lets the item start before the listeners are attached, so that its reports are not taken
        // for those of the stop.
        QTRY_COMPARE_WITH_TIMEOUT(mpvProperty(*p, "playlist-playing-pos"), QStringLiteral("1"), kTimeout);
        QList<Playlist> playlists;
        QList<bool> playing;
        p->stream().playlist.listen([&](const Playlist &playlist) { playlists << playlist; });
        p->stream().playing.listen([&](const bool &value) { playing << value; });
        testsupport::waitFor(p->stop());
        QTRY_VERIFY(!playlists.isEmpty() && !playing.isEmpty());
        // Only the last value counts, as other playlists may be published on the way to the empty
        // one.
        QVERIFY(playlists.last().medias.isEmpty());
        QCOMPARE(playing.last(), false);
        QVERIFY(p->state().playlist.medias.isEmpty());
        QCOMPARE(p->state().volume, 70.0); // kept
        QCOMPARE(mpvProperty(*p, "playlist-count"), QStringLiteral("0"));
        // libmpv goes idle some time after it has taken the stop, unlike its playlist, which is
        // empty at once.
        QTRY_COMPARE_WITH_TIMEOUT(mpvProperty(*p, "idle-active"), QStringLiteral("yes"), kTimeout);
    }

    void lineBreakInAddressDoesNotShiftTheList()
    {
        TestPlayer p;
        QList<Media> medias = mediasOf(QStringLiteral("A"));
        // In a list written with one address a line, this break would make two entries out of one,
        // giving four items and moving B from place 2 to place 3. The letter in the extras lets
        // lettersOf show the item as X.
        medias << Media(m_tmp.filePath(QStringLiteral("two\nlines.mp3")), {.extras = QVariantMap{{"letter", "X"}}});
        medias << mediasOf(QStringLiteral("B"));
        testsupport::waitFor(p->open(Playlist{medias, 0}, false));
        QTRY_COMPARE_WITH_TIMEOUT(mpvPlaylist(*p).size(), 3, kTimeout);
        QCOMPARE(mpvPlaylist(*p), sanitized(medias));
        QCOMPARE(lettersOf(p->medias()), QStringLiteral("AXB"));
        QVERIFY2(leftFiles().isEmpty(), qPrintable(leftFiles().join(',')));
    }

    void boundaries_data()
    {
        QTest::addColumn<QString>("items");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("op");
        // a is the place to remove, to jump to or to move from, and b is the place to move to.
        // Operations that take fewer arguments ignore the rest, and the rows give 0 there.
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::addColumn<QString>("order");    // expected queue; empty: refused with an error
        QTest::addColumn<int>("index");        // expected index once libmpv settled; -1: not checked
        QTest::addColumn<int>("completed");    // -1: not checked

        const int none = int(PlaylistMode::none), loop = int(PlaylistMode::loop), single = int(PlaylistMode::single);
        // With the current last item gone, C at 2, the queue counts as played to its end and stays
        // on the new last item, B at 1. The single mode changes nothing about this.
        QTest::newRow("remove current last, none") << "ABC" << 2 << none << "remove" << 2 << 0 << "AB" << 1 << 1;
        QTest::newRow("remove current last, single") << "ABC" << 2 << single << "remove" << 2 << 0 << "AB" << 1 << 1;
        // With loop the place wraps to the front, 0, instead of staying on B, yet completed is
        // still expected.
        QTest::newRow("remove current last, loop") << "ABC" << 2 << loop << "remove" << 2 << 0 << "AB" << 0 << 1;
        // The current item C stays the same, but its place falls from 2 to 1 because A before it
        // is gone.
        QTest::newRow("remove before current") << "ABC" << 2 << none << "remove" << 0 << 0 << "BC" << 1 << -1;
        QTest::newRow("remove after current") << "ABC" << 0 << none << "remove" << 2 << 0 << "AB" << 0 << -1;
        // Place 3 is the first one beyond the three items, so this row marks the exact limit.
        QTest::newRow("remove beyond end") << "ABC" << 0 << none << "remove" << 3 << 0 << "" << 0 << -1;
        QTest::newRow("remove negative") << "ABC" << 0 << none << "remove" << -1 << 0 << "" << 0 << -1;
        // The target is counted before the item is taken out: moving A from 0 to 3 puts it in
        // front of D, the item at 3, not behind it. D is current and keeps its place 3.
        QTest::newRow("move first to end") << "ABCD" << 3 << none << "move" << 0 << 3 << "BCAD" << 3 << -1;
        QTest::newRow("move last to front") << "ABCD" << 0 << none << "move" << 3 << 0 << "DABC" << 1 << -1;
        // A target equal to the number of items, 4, is allowed and means behind the last. D, which
        // is current, moves up from 3 to 2. One more, 5, is refused.
        QTest::newRow("move to after last") << "ABCD" << 3 << none << "move" << 0 << 4 << "BCDA" << 2 << -1;
        QTest::newRow("move from beyond end") << "ABCD" << 0 << none << "move" << 4 << 0 << "" << 0 << -1;
        QTest::newRow("move to beyond end") << "ABCD" << 0 << none << "move" << 0 << 5 << "" << 0 << -1;
        QTest::newRow("move negative") << "ABCD" << 0 << none << "move" << -1 << 0 << "" << 0 << -1;
        QTest::newRow("jump") << "ABC" << 0 << none << "jump" << 2 << 0 << "ABC" << 2 << -1;
        QTest::newRow("jump beyond end") << "ABC" << 0 << none << "jump" << 3 << 0 << "" << 0 << -1;
        QTest::newRow("jump negative") << "ABC" << 0 << none << "jump" << -1 << 0 << "" << 0 << -1;
        QTest::newRow("next in the middle") << "ABC" << 0 << none << "next" << 0 << 0 << "ABC" << 1 << -1;
        // Going on from the last item without loop is not an error: nothing moves and nothing is
        // thrown, unlike a jump beyond the end.
        QTest::newRow("next at last, none") << "ABC" << 2 << none << "next" << 0 << 0 << "ABC" << 2 << -1;
        QTest::newRow("next at last, single") << "ABC" << 2 << single << "next" << 0 << 0 << "ABC" << 2 << -1;
        QTest::newRow("next at last, loop") << "ABC" << 2 << loop << "next" << 0 << 0 << "ABC" << 0 << -1;
        QTest::newRow("previous at first, none") << "ABC" << 0 << none << "previous" << 0 << 0 << "ABC" << 0 << -1;
        // Loop wraps backwards too, from 0 to the last place, 2.
        QTest::newRow("previous at first, loop") << "ABC" << 0 << loop << "previous" << 0 << 0 << "ABC" << 2 << -1;
        QTest::newRow("previous in the middle") << "ABC" << 1 << none << "previous" << 0 << 0 << "ABC" << 0 << -1;
    }
    // Opens the queue paused, so that no item ends by itself during the checks, then runs one
    // operation and compares the player's list, the state and libmpv's list with the row.
    void boundaries()
    {
        QFETCH(QString, items);
        QFETCH(int, current);
        QFETCH(int, mode);
        QFETCH(QString, op);
        QFETCH(int, a);
        QFETCH(int, b);
        QFETCH(QString, order);
        QFETCH(int, index);
        QFETCH(int, completed);

        TestPlayer p;
        testsupport::waitFor(p->open(Playlist{mediasOf(items), current}, false));
        // Waits until the starting item is the one playing, so that index reports from the open
        // are not mixed up with the effect of the operation.
        QTRY_COMPARE_WITH_TIMEOUT(mpvProperty(*p, "playlist-playing-pos"), QString::number(current), kTimeout);
        testsupport::waitFor(p->setPlaylistMode(PlaylistMode(mode)));

        // Holds a way to start the operation, not a task. A QCoro task begins to run as soon as it
        // is made, which here would be outside the check that expects the exception.
        std::function<QCoro::Task<>()> run;
        if (op == QLatin1String("remove"))
            run = [&] { return p->remove(a); };
        else if (op == QLatin1String("move"))
            run = [&] { return p->move(a, b); };
        else if (op == QLatin1String("jump"))
            run = [&] { return p->jump(a); };
        else if (op == QLatin1String("next"))
            run = [&] { return p->next(); };
        else
            run = [&] { return p->previous(); };

        // A refused operation has to leave all three views of the queue as they were, so each is
        // compared with the items the row began with.
        if (order.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(RangeError, testsupport::waitFor(run()));
            QCOMPARE(lettersOf(p->medias()), items);
            QCOMPARE(lettersOf(p->state().playlist.medias), items);
            QCOMPARE(mpvPlaylist(*p), sanitized(mediasOf(items)));
            return;
        }
        testsupport::waitFor(run());
        // completed is compared without polling: it is set by the removal itself, not by a later
        // report from libmpv.
        if (completed >= 0)
            QCOMPARE(p->state().completed, bool(completed));
        // Reaching the end also ends playing. Loop is left out, since the queue then goes on from
        // the front.
        if (op == QLatin1String("remove") && completed == 1 && PlaylistMode(mode) != PlaylistMode::loop)
            QVERIFY(!p->state().playing);
        // The player's own lists must be right when the operation returns, whereas libmpv's list
        // is given time to follow.
        QCOMPARE(lettersOf(p->state().playlist.medias), order);
        QCOMPARE(lettersOf(p->medias()), order);
        QTRY_COMPARE_WITH_TIMEOUT(mpvPlaylist(*p), sanitized(mediasOf(order)), kTimeout);
        if (index >= 0)
            QTRY_COMPARE_WITH_TIMEOUT(p->state().playlist.index, index, kTimeout);
        // libmpv's own place is checked only in rows without an expected completed. After removing
        // the current last item, only the player's index is held to the row.
        if (index >= 0 && completed < 0)
            QTRY_COMPARE_WITH_TIMEOUT(mpvProperty(*p, "playlist-pos"), QString::number(index), kTimeout);
    }

    void playAfterCompletionStartsAgain()
    {
        TestPlayer p({}, true);
        testsupport::waitFor(p->open(Playlist{mediasOf(QStringLiteral("AB")), 0}));
        // Both conditions are needed: the end that matters is that of the second item, at place 1,
        // not the change from the first to the second.
        QTRY_VERIFY_WITH_TIMEOUT(p->state().completed && p->state().playlist.index == 1, kTimeout);
        testsupport::waitFor(p->play());
        // play must clear completed by the time it returns, before libmpv has gone back to place
        // 0.
        QVERIFY(!p->state().completed);
        QTRY_COMPARE_WITH_TIMEOUT(mpvProperty(*p, "playlist-pos"), QStringLiteral("0"), kTimeout);
        QCOMPARE(mpvProperty(*p, "pause"), QStringLiteral("no"));
    }

    // An item added once the queue has played to its end is gone on to and
    // played through, as it is published: libmpv, paused on the last item
    // at the end, is not left paused on the new one.
    void itemAddedAfterTheEndPlaysThrough()
    {
        TestPlayer p({}, true);
        testsupport::waitFor(p->open(Playlist{mediasOf(QStringLiteral("A")), 0}));
        QTRY_VERIFY_WITH_TIMEOUT(p->state().completed, kTimeout);
        testsupport::waitFor(p->add(mediasOf(QStringLiteral("B")).first()));
        // The index moving from 0 to 1 shows that the player went on to the new item by itself, as
        // nothing here calls next or play.
        QTRY_COMPARE_WITH_TIMEOUT(p->state().playlist.index, 1, kTimeout);
        // On a timeout the message shows libmpv's pause and time-pos, which tells a player stuck
        // in pause on the new item from one that is just slow.
        QTRY_VERIFY2_WITH_TIMEOUT(p->state().completed,
                                  qPrintable(QStringLiteral("pause %1 at %2").arg(mpvProperty(*p, "pause"),
                                                                                mpvProperty(*p, "time-pos"))),
                                  kTimeout);
    }

    void seekVolumeRateAndPitchReachLibmpv()
    {
        PlayerConfiguration configuration;
        // setPitch is refused without this setting, as rateWithoutPitchUsesSpeed shows.
        configuration.pitch = true;
        TestPlayer p(configuration);
        testsupport::waitFor(p->open(Media(fixtureOf('D')), false));
        QTRY_COMPARE_WITH_TIMEOUT(mpvProperty(*p, "playlist-playing-pos"), QStringLiteral("0"), kTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(!mpvProperty(*p, "duration").isEmpty(), kTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(!mpvProperty(*p, "time-pos").isEmpty(), kTimeout); // fully started

        testsupport::waitFor(p->seek(1500ms));
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(mpvProperty(*p, "time-pos").toDouble() - 1.5) < 0.05, kTimeout);
        QVERIFY(!p->state().completed);

        testsupport::waitFor(p->setVolume(40));
        // The property is read straight from libmpv and is right at once. The state's volume comes
        // back through a report, so the next line polls.
        QCOMPARE(mpvProperty(*p, "volume").toDouble(), 40.0);
        QTRY_COMPARE_WITH_TIMEOUT(p->state().volume, 40.0, kTimeout);

        testsupport::waitFor(p->setRate(1.5));
        testsupport::waitFor(p->setPitch(1.2));
        QCOMPARE(p->state().rate, 1.5);
        QCOMPARE(p->state().pitch, 1.2);
        // With pitch enabled, speed carries the pitch and a filter makes up the rest of the rate.
        // For rate 1.5 and pitch 1.2 the speed is 1.2 and the filter's factor is 1.5 / 1.2 = 1.25,
        // as 1.2 times 1.25 gives 1.5 again. libmpv's pitch correction has to be off, or the speed
        // would not change the pitch.
        QCOMPARE(mpvProperty(*p, "speed").toDouble(), 1.2);
        QCOMPARE(mpvProperty(*p, "audio-pitch-correction"), QStringLiteral("no"));
        QVERIFY2(mpvProperty(*p, "af").contains(QStringLiteral("1.25000000")), qPrintable(mpvProperty(*p, "af")));

        QCOMPARE(errorOf([&] { testsupport::waitFor(p->setRate(0)); }),
                 QStringLiteral("Invalid argument (rate): Must be greater than 0.0: 0"));
        // A refused value leaves the rate set before in force.
        QCOMPARE(p->state().rate, 1.5);
        QVERIFY(errorOf([&] { testsupport::waitFor(p->setPitch(-1)); }).contains(QStringLiteral("Must be greater than 0.0")));
        QVERIFY2(p.errors.isEmpty(), qPrintable(p.errors.join('\n')));
    }

    // Without the pitch setting no filter is needed: the whole rate goes into libmpv's speed, and
    // a pitch other than the default cannot be set.
    void rateWithoutPitchUsesSpeed()
    {
        TestPlayer p;
        testsupport::waitFor(p->setRate(1.5));
        QCOMPARE(mpvProperty(*p, "speed").toDouble(), 1.5);
        QVERIFY(errorOf([&] { testsupport::waitFor(p->setPitch(1.2)); }).contains(QStringLiteral("[PlayerConfiguration.pitch] is false")));
        QCOMPARE(p->state().pitch, 1.0);
    }

    // Repeating one item and repeating the queue are two separate libmpv properties. Each mode
    // must set both, or a change from single to loop would leave the item repeating.
    void loopModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("loopFile");
        QTest::addColumn<QString>("loopPlaylist");
        QTest::newRow("none") << int(PlaylistMode::none) << "no" << "no";
        QTest::newRow("single") << int(PlaylistMode::single) << "inf" << "no";
        QTest::newRow("loop") << int(PlaylistMode::loop) << "no" << "inf";
    }
    void loopModes()
    {
        QFETCH(int, mode);
        QFETCH(QString, loopFile);
        QFETCH(QString, loopPlaylist);
        TestPlayer p;
        // Start from another mode so that every row changes something.
        testsupport::waitFor(p->setPlaylistMode(PlaylistMode(mode) == PlaylistMode::loop ? PlaylistMode::single : PlaylistMode::loop));
        QList<int> published;
        // Attached after the first change of mode, so the list should hold just the one value of
        // the change under test.
        p->stream().playlistMode.listen([&](const PlaylistMode &m) { published << int(m); });
        testsupport::waitFor(p->setPlaylistMode(PlaylistMode(mode)));
        QCOMPARE(mpvProperty(*p, "loop-file"), loopFile);
        QCOMPARE(mpvProperty(*p, "loop-playlist"), loopPlaylist);
        QCOMPARE(int(p->state().playlistMode), mode);
        QTRY_COMPARE(published, QList<int>{mode});
    }

    // Checks that every media keeps its own extras and its address as written through a shuffle
    // and back, even where libmpv might spell the address differently or two entries name the same
    // file.
    void shuffleKeepsExtras()
    {
        TestPlayer p;
        const QString a = fixtureOf('A'), b = fixtureOf('B'), c = fixtureOf('C');
        const QString dir = QFileInfo(a).absolutePath();
        // Each entry is a spelling that could fail to match what libmpv gives back: a path through
        // the parent folder, a doubled slash, a file URL, an escaped space with a query, a
        // repeated file and a trailing slash. Only the first is opened for playing.
        const QStringList addresses{
            a,
            dir + QStringLiteral("/../") + QFileInfo(dir).fileName() + QStringLiteral("/tone.mp3"),
            dir + QStringLiteral("//tone.m4a"),
            QUrl::fromLocalFile(fixtureOf('D')).toString(),
            QStringLiteral("http://127.0.0.1:9/some%20stream.mp3?x=1"),
            b, // the same file twice, with other extras
            c + QStringLiteral("/"),
        };
        // The id is the place in this list, from 0 to 6, so it tells apart even entries with the
        // same file.
        QList<Media> medias;
        for (int i = 0; i < addresses.size(); ++i)
            medias << Media(addresses[i], {.extras = QVariantMap{{QStringLiteral("id"), i}}});
        testsupport::waitFor(p->open(Playlist{medias, 0}, false));
        QTRY_COMPARE_WITH_TIMEOUT(mpvProperty(*p, "playlist-playing-pos"), QStringLiteral("0"), kTimeout);
        QList<bool> shuffleValues;
        p->channels().shuffle.stream(false).listen([&](const bool &v) { shuffleValues << v; });

        testsupport::waitFor(p->setShuffle(true));
        QVERIFY(p->state().shuffle);
        const Playlist shuffled = p->state().playlist;
        QCOMPARE(shuffled.medias.size(), medias.size());
        QList<int> ids;
        for (const Media &media : shuffled.medias) {
            // Has to pass before the line below, which reads the extras without checking for them.
            QVERIFY2(media.extras(), qPrintable(media.uri()));
            const int id = media.extras()->value(QStringLiteral("id")).toInt();
            ids << id;
            // The id leads back to the original entry, whose address must be unchanged. This
            // catches extras that ended up on another item.
            QCOMPARE(media.uri(), medias[id].uri());
        }
        std::sort(ids.begin(), ids.end());
        // The sorted ids show that no item was lost and none taken twice. The shuffled order
        // itself is left open, as it may be any.
        QCOMPARE(ids, (QList<int>{0, 1, 2, 3, 4, 5, 6}));
        QCOMPARE(mpvPlaylist(*p), sanitized(shuffled.medias));
        // The item with id 0 was current before, so the index must have followed it to wherever
        // the shuffle put it.
        QCOMPARE(shuffled.medias[shuffled.index].extras()->value(QStringLiteral("id")).toInt(), 0); // still playing

        testsupport::waitFor(p->setShuffle(true)); // already in force: nothing happens
        testsupport::waitFor(p->setShuffle(false));
        QVERIFY(!p->state().shuffle);
        QList<int> restored;
        for (const Media &media : p->state().playlist.medias)
            restored << media.extras()->value(QStringLiteral("id")).toInt();
        QCOMPARE(restored, (QList<int>{0, 1, 2, 3, 4, 5, 6}));
        QCOMPARE(mpvPlaylist(*p), sanitized(medias));
        // Three calls but two values: the repeated setShuffle(true) must not publish anything.
        QTRY_COMPARE(shuffleValues, (QList<bool>{true, false}));
    }

    void propertyObservation()
    {
        TestPlayer p;
        QStringList values;
        testsupport::waitFor(p->observeProperty(QStringLiteral("metadata"), [](QString) -> QCoro::Task<> { co_return; }));
        // A property takes one observer at a time, and a second is refused instead of replacing
        // the first.
        QCOMPARE(errorOf([&] {
                     testsupport::waitFor(p->observeProperty(QStringLiteral("metadata"), [](QString) -> QCoro::Task<> { co_return; }));
                 }),
                 QStringLiteral("Invalid argument (property): Already observed: metadata"));
        QCOMPARE(errorOf([&] { testsupport::waitFor(p->unobserveProperty(QStringLiteral("volume"))); }),
                 QStringLiteral("Invalid argument (property): Not observed: volume"));
        testsupport::waitFor(p->unobserveProperty(QStringLiteral("metadata")));
        // The first removal freed the name, so the second finds nothing to remove and is refused
        // like a name never observed.
        QVERIFY(errorOf([&] { testsupport::waitFor(p->unobserveProperty(QStringLiteral("metadata"))); }).contains("Not observed"));

        testsupport::waitFor(p->observeProperty(QStringLiteral("volume"), [&](QString value) -> QCoro::Task<> {
            values << value;
            co_return;
        }));
        testsupport::waitFor(p->setVolume(30));
        // The callback gets the value as text, a number with six decimals. contains is used
        // because libmpv also reports the value held when the observation starts.
        QTRY_VERIFY_WITH_TIMEOUT(values.contains(QStringLiteral("30.000000")), kTimeout);
    }

    void commandRefusalBecomesErrorRecord()
    {
        TestPlayer p;
        // A command libmpv refuses does not throw. The refusal shows up later as an error line,
        // which names the command.
        testsupport::waitFor(p->command({QStringLiteral("no-such-command")}));
        QTRY_VERIFY_WITH_TIMEOUT(!p.errors.isEmpty(), kTimeout);
        QVERIFY2(p.errors.first().startsWith(QStringLiteral("vivaplay: error: ")), qPrintable(p.errors.first()));
        QVERIFY(p.errors.first().endsWith(QStringLiteral("_command(no-such-command)")));

        // The command array has 128 slots, the last one always null.
        QStringList tooMany(128, QStringLiteral("x"));
        QVERIFY_THROWS_EXCEPTION(ArgumentError, testsupport::waitFor(p->command(tooMany)));
        // 127 arguments and the closing null fill the 128 slots exactly, while the 128 arguments
        // above leave no room for the null and are refused before reaching libmpv.
        QStringList most(127, QStringLiteral("x"));
        most[0] = QStringLiteral("ignore");
        testsupport::waitFor(p->command(most)); // fits; libmpv answers
    }

    void disposeSemantics()
    {
        // Uses the public Player, not the test helper, so that both the outer object and the
        // native one beneath it can be checked after the dispose.
        auto facade = std::make_unique<Player>();
        auto *native = dynamic_cast<NativePlayer *>(facade->platformPlayer());
        QVERIFY(native);
        // This player is not made by the helper, so the test itself picks the silent audio output,
        // before anything is opened.
        testsupport::waitFor(native->setProperty(QStringLiteral("ao"), QStringLiteral("null")));
        testsupport::waitFor(facade->open(Playlist{mediasOf(QStringLiteral("AB")), 0}, false));

        int ended = 0;
        const PlayerStream &s = facade->stream();
        auto done = [&] { ++ended; };
        // The listeners go on before the dispose, whose effect on them is counted in ended.
        streamtest::onEveryStreamEnd(s, done);

        // An operation queued behind dispose on the lock is refused as well.
        QCoro::Task<> disposing = facade->dispose();
        // Starts while the dispose is still under way, so it is not enough to check for disposal
        // before waiting for the lock: the check has to hold after the wait as well.
        QCoro::Task<> queued = facade->play();
        testsupport::waitFor(std::move(disposing));
        QCOMPARE(errorOf([&] { testsupport::waitFor(std::move(queued)); }), QStringLiteral("[Player] has been disposed"));
        // One end for each of the fifteen listens in onEveryStreamEnd. A stream left open would
        // give fewer, one that ends twice more.
        QCOMPARE(ended, 15);

        // Functions and not tasks, so each operation starts only in the loop below. They use
        // facade by reference and must not run after the reset. A second dispose is in the list
        // too and is refused like the others.
        const QList<std::function<QCoro::Task<>()>> operations{
            [&] { return facade->open(Media(fixtureOf('A'))); },
            [&] { return facade->stop(); },
            [&] { return facade->play(); },
            [&] { return facade->pause(); },
            [&] { return facade->playOrPause(); },
            [&] { return facade->add(Media(fixtureOf('A'))); },
            [&] { return facade->remove(0); },
            [&] { return facade->next(); },
            [&] { return facade->previous(); },
            [&] { return facade->jump(0); },
            [&] { return facade->move(0, 1); },
            [&] { return facade->seek(1s); },
            [&] { return facade->setPlaylistMode(PlaylistMode::loop); },
            [&] { return facade->setVolume(50); },
            [&] { return facade->setRate(1); },
            [&] { return facade->setPitch(1); },
            [&] { return facade->setShuffle(true); },
            [&] { return facade->dispose(); },
            [&] { return native->setProperty(QStringLiteral("volume"), QStringLiteral("10")); },
            [&] { return native->observeProperty(QStringLiteral("metadata"), [](QString) -> QCoro::Task<> { co_return; }); },
            [&] { return native->unobserveProperty(QStringLiteral("metadata")); },
            [&] { return native->command({QStringLiteral("stop")}); },
        };
        for (const auto &operation : operations)
            QCOMPARE(errorOf([&] { testsupport::waitFor(operation()); }), QStringLiteral("[Player] has been disposed"));

        // Deleting the object before libmpv's delayed destruction is safe.
        facade.reset();
        // Keeps the event loop running with the object already gone, so that the delayed
        // destruction can happen while the test is still there to show a crash.
        QTest::qWait(5500);
    }

    void videoParamsGiveUprightSize_data()
    {
        QTest::addColumn<int>("rotate");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        // A quarter turn swaps the sides, so 1920 by 1080 becomes 1080 by 1920 at 90 and 270
        // degrees, while 0 and 180 keep them.
        QTest::newRow("0") << 0 << 1920 << 1080;
        QTest::newRow("90") << 90 << 1080 << 1920;
        QTest::newRow("180") << 180 << 1920 << 1080;
        QTest::newRow("270") << 270 << 1080 << 1920;
    }
    void videoParamsGiveUprightSize()
    {
        QFETCH(int, rotate);
        QFETCH(int, width);
        QFETCH(int, height);
        TestPlayer p;
        NodeMap params;
        params.integer("dw", 1920).integer("dh", 1080).integer("rotate", rotate);
        // No video is opened. The made-up report goes through the same handler as a real one, and
        // as sendProperty waits for it, the state can be compared at once.
        sendProperty(*p, "video-params", MPV_FORMAT_NODE, params.build());
        QCOMPARE(p->state().width, std::optional<qint64>(width));
        QCOMPARE(p->state().height, std::optional<qint64>(height));
        QCOMPARE(p->state().videoParams.rotate, std::optional<qint64>(rotate));
    }

    void subtitleTextsKeepTheirPartner()
    {
        TestPlayer p;
        // The second line comes first on purpose: it has to land in place 1 with nothing yet in
        // place 0, and the main text arriving later must fill place 0 without wiping it.
        sendText(*p, "secondary-sub-text", "x");
        sendText(*p, "sub-text", "abc");
        QCOMPARE(p->state().subtitle, (QStringList{"abc", "x"}));
    }

    void errorLogsReachTheErrorStream()
    {
        TestPlayer p;
        QStringList errors;
        p->stream().error.listen([&](const QString &e) { errors << e; });
        // Of the four lines two may pass. An ffmpeg error counts when it is about tcp, but not
        // with arbitrary text. A cplayer error counts even with spaces around its prefix and text,
        // which are trimmed. A cplayer warning does not count.
        sendLog(*p, "ffmpeg", "error", "tcp: Connection refused\n");
        sendLog(*p, "ffmpeg", "error", "something else\n");
        sendLog(*p, " cplayer ", "error", "  Failed  \n");
        sendLog(*p, "cplayer", "warn", "only a warning\n");
        QTRY_COMPARE(errors, (QStringList{"tcp: Connection refused", "Failed"}));
    }

    // What the player reports about an item names it by its libmpv entry,
    // and only for the queue it holds now: libmpv's reports of an item of a
    // queue replaced since (its load, its failure, the error lines after the
    // line written as it loaded) come late, and would otherwise be taken for
    // the item now at that place. Every error line still reaches the error
    // stream; the line written as an item loads reaches no log listener.
    void reportsNameOnlyItemsOfTheQueueHeldNow()
    {
        TestPlayer p;
        QList<ItemLoaded> loaded;
        QList<ItemFailure> failed;
        QList<ItemFailure> itemErrors;
        QStringList errors;
        QStringList logged;
        p->stream().itemLoaded.listen([&](const ItemLoaded &item) { loaded << item; });
        p->stream().itemFailed.listen([&](const ItemFailure &item) { failed << item; });
        p->stream().itemError.listen([&](const ItemFailure &item) { itemErrors << item; });
        p->stream().error.listen([&](const QString &error) { errors << error; });
        p->channels().log.stream(false).listen([&](const PlayerLog &line) { logged << line.text; });

        testsupport::waitFor(p->open(Playlist{mediasOf(QStringLiteral("A")), 0}, false));
        QTRY_COMPARE(loaded.size(), 1);
        QCOMPARE(loaded.first().index, 0);
        QCOMPARE(loaded.first().media.uri(), fixtureOf('A'));
        // Kept to make up late reports with the number libmpv really gave to the first queue's
        // item.
        const qint64 replaced = loaded.first().entry;
        testsupport::waitFor(p->open(Playlist{mediasOf(QStringLiteral("B")), 0}, false));
        QTRY_COMPARE(loaded.size(), 2);
        QCOMPARE(loaded.last().media.uri(), fixtureOf('B'));
        const qint64 held = loaded.last().entry;
        // The entry numbers go up and are not used again for the new queue. Both items stand at
        // index 0, so the number is the only thing that tells them apart.
        QVERIFY(held > replaced);
        QTest::qWait(200); // nothing else is on its way
        const QStringList loggedBefore = logged;

        // Late reports of the replaced queue's item.
        mpv_event_start_file start{replaced};
        mpv_event event{};
        event.event_id = MPV_EVENT_START_FILE;
        event.data = &start;
        NativePlayerEventProbe::deliver(*p, event);
        event = mpv_event{};
        // This event carries no entry number. The handler can only know the item from the start
        // event before it, so the two are sent in that order.
        event.event_id = MPV_EVENT_FILE_LOADED;
        NativePlayerEventProbe::deliver(*p, event);
        mpv_event_end_file end{};
        end.reason = MPV_END_FILE_REASON_ERROR;
        end.error = MPV_ERROR_LOADING_FAILED;
        // The end event brings its own entry number, by which the failure can be told to belong to
        // the replaced queue.
        end.playlist_entry_id = replaced;
        event = mpv_event{};
        event.event_id = MPV_EVENT_END_FILE;
        event.data = &end;
        NativePlayerEventProbe::deliver(*p, event);
        // Error lines from libmpv do not say which item they are about. The item is known from the
        // last line of this form, so each error below is sent right after the line naming its
        // entry.
        const QByteArray replacedLine = "sonarell: loading entry " + QByteArray::number(replaced) + "\n";
        sendLog(*p, "cplayer", "info", replacedLine.constData());
        sendLog(*p, "cplayer", "error", "Failed to recognize file format.\n");
        // An error line about the item held now.
        const QByteArray heldLine = "sonarell: loading entry " + QByteArray::number(held) + "\n";
        sendLog(*p, "cplayer", "info", heldLine.constData());
        sendLog(*p, "ad", "error", "Error decoding audio.\n");

        QTRY_COMPARE(errors, (QStringList{QStringLiteral("Failed to recognize file format."),
                                          QStringLiteral("Error decoding audio.")}));
        // Just one of the two errors belongs to the queue held now. The other has reached the
        // error stream without naming an item.
        QTRY_COMPARE(itemErrors.size(), 1);
        QCOMPARE(itemErrors.first().entry, held);
        QCOMPARE(itemErrors.first().index, 0);
        QCOMPARE(itemErrors.first().media.uri(), fixtureOf('B'));
        QCOMPARE(itemErrors.first().error, QStringLiteral("Error decoding audio."));
        // Still the two real loads: the late load report of the replaced item has added none.
        QCOMPARE(loaded.size(), 2);
        QVERIFY(failed.isEmpty());
        // Looks only at the lines since the snapshot, so what libmpv wrote while loading does not
        // matter. The two lines naming an entry must be missing here.
        const QStringList loggedAfter = logged.mid(loggedBefore.size());
        QCOMPARE(loggedAfter, (QStringList{QStringLiteral("Failed to recognize file format."),
                                           QStringLiteral("Error decoding audio.")}));
        QVERIFY(loggedBefore.filter(QStringLiteral("sonarell: loading entry")).isEmpty());
    }

    void unregisteredReplyIsOnlyReported()
    {
        TestPlayer p;
        // Has to be set up before the event is sent. Qt Test also fails the test if the message
        // does not come, so this line is the actual check.
        QTest::ignoreMessage(QtWarningMsg, "Warning: Received MPV_EVENT_SET_PROPERTY_REPLY with unregistered ID 99");
        mpv_event event{};
        event.event_id = MPV_EVENT_SET_PROPERTY_REPLY;
        event.reply_userdata = 99;
        NativePlayerEventProbe::deliver(*p, event);
    }

    // The order of the reports is what is tested: a pause excuses a single idle report, and the
    // second one must count again.
    void pauseGuardsPlayingAndBuffering()
    {
        TestPlayer p;
        testsupport::waitFor(p->pause());
        // libmpv's idle core right after a pause is not buffering; the next report is.
        sendFlag(*p, "core-idle", true);
        QVERIFY(!p->state().buffering);
        sendFlag(*p, "core-idle", true);
        QVERIFY(p->state().buffering);
        // The end of an item does not undo an explicit pause.
        sendFlag(*p, "eof-reached", true);
        QVERIFY(!p->state().playing);
        QVERIFY(!p->state().completed);
        // Buffering was true a moment ago, so the end of the item is what has cleared it, although
        // playing and completed are left alone.
        QVERIFY(!p->state().buffering);
        QCOMPARE(p->state().tracks, Tracks());
        // A pause report from libmpv is ignored while paused by the user.
        sendFlag(*p, "pause", false);
        QVERIFY(!p->state().playing);
    }

    void creationWaitsForTheLock()
    {
        // Two players created one after the other: the second creation
        // starts only when the first has finished.
        auto guard = testsupport::waitFor(NativePlayer::lock().lock());
        auto first = std::make_unique<NativePlayer>();
        // Runs the event loop for a while, giving a creation that ignored the lock the chance to
        // finish and be noticed.
        QTest::qWait(50);
        QVERIFY(!first->handle()); // waiting for the lock
        guard.unlock();
        // Made after the release but before the first has been waited for, so the two creations
        // can meet at the lock.
        auto second = std::make_unique<NativePlayer>();
        testsupport::waitFor(first->waitForCreation());
        QVERIFY(first->handle());
        testsupport::waitFor(second->waitForCreation());
        QVERIFY(second->handle());
        // idle keeps libmpv running with nothing to play, and keep-open makes it pause at the end
        // of the last item instead of unloading it.
        QCOMPARE(mpvProperty(*first, "idle"), QStringLiteral("yes"));
        QCOMPARE(mpvProperty(*first, "keep-open"), QStringLiteral("yes"));
        // 33554432 bytes are 32 MiB, 32 times 1024 times 1024.
        QCOMPARE(mpvProperty(*first, "demuxer-max-bytes"), QStringLiteral("33554432"));
        QCOMPARE(mpvProperty(*first, "title"), QStringLiteral("sonarell_player"));
        QCOMPARE(mpvProperty(*first, "vid"), QStringLiteral("no"));
        testsupport::waitFor(first->dispose());
        testsupport::waitFor(second->dispose());
    }
};

// The tests need an event loop for tasks, timers and signals, but no windows, so a
// QCoreApplication is enough and no display is required.
QTEST_GUILESS_MAIN(TestNativePlayer)
#include "tst_native_player.moc"
