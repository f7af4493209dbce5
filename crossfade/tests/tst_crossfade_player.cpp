#include "crossfade/crossfade_player.h"
#include "player/native_player.h"
#include "player/vivaplay.h"
#include "testing/test_support.h"
#include "testing/wait_for.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>
#include <QTemporaryDir>
#include <QTest>


#include <array>
#include <chrono>
#include <cmath>
#include <memory>

using namespace player;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(player::PlaylistMode)

namespace {

constexpr double testVolume = 60.0;

// What a player holds: the address of its current item, or "" when empty.
QString heldUri(const Player *player)
{
    const auto item = atOrNull(player->state().playlist.medias, player->state().playlist.index);
    return item ? item->uri() : QString();
}

// Lets the event loop run for a while.
void runFor(std::chrono::milliseconds time)
{
    QTest::qWait(int(time.count()));
}

// A native player whose next plays can be made to fail.
class FlakyNativePlayer : public NativePlayer
{
public:
    using NativePlayer::NativePlayer;
    int failingPlays = 0;
    int failingOpens = 0;
    QCoro::Task<> open(Playable playable, bool play = true) override
    {
        if (failingOpens > 0) {
            --failingOpens;
            throw std::runtime_error("open refused");
        }
        co_await NativePlayer::open(std::move(playable), play);
    }
    QCoro::Task<> play(bool synchronized = true) override
    {
        if (failingPlays > 0) {
            --failingPlays;
            throw std::runtime_error("play refused");
        }
        co_await NativePlayer::play(synchronized);
    }
};

} // namespace

class TestCrossfadePlayer : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QStringList m_items; // four copies of a 3-second tone, each its own address

    // Disposes the player before deleting it, also when a check failed early.
    struct Disposing
    {
        void operator()(CrossfadePlayer *player) const
        {
            testsupport::waitFor(player->dispose());
            delete player;
        }
    };
    using PlayerPtr = std::unique_ptr<CrossfadePlayer, Disposing>;

    PlayerPtr makePlayer(Duration crossfade = 1s, CrossfadePlayer::PlayerFactory factory = {})
    {
        CrossfadePlayerConfiguration configuration;
        configuration.crossfadeDuration = crossfade;
        return PlayerPtr(new CrossfadePlayer(configuration, std::move(factory)));
    }

    Playlist queue(int count, int index) const
    {
        QList<Media> medias;
        for (int i = 0; i < count; ++i)
            medias << Media(m_items[i]);
        return Playlist{medias, index};
    }

    QString uri(int i) const { return Media(m_items[i]).uri(); }

    static void dispose(PlayerPtr &player) { player.reset(); }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("SONARELL_MPV_AO"))
            qputenv("SONARELL_MPV_AO", "null");
        Vivaplay::ensureInitialized();
        QVERIFY(m_dir.isValid());
        const QString source = testsupport::fixture(QStringLiteral("tone.m4a"));
        for (const char *name : {"a.m4a", "b.m4a", "c.m4a", "d.m4a"}) {
            const QString target = m_dir.filePath(QLatin1String(name));
            QVERIFY(QFile::copy(source, target));
            m_items << target;
        }
    }

    // Which item each role holds after open, and the volumes 0 / v / 0.
    void openLoadsNeighbours_data()
    {
        QTest::addColumn<PlaylistMode>("mode");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("previous"); // -1: the player holds nothing
        QTest::addColumn<int>("next");
        QTest::newRow("none, middle") << PlaylistMode::none << 3 << 1 << 0 << 2;
        QTest::newRow("none, first") << PlaylistMode::none << 3 << 0 << -1 << 1;
        QTest::newRow("loop, first wraps") << PlaylistMode::loop << 3 << 0 << 2 << 1;
        QTest::newRow("loop, one item") << PlaylistMode::loop << 1 << 0 << 0 << 0;
        QTest::newRow("single, real neighbours") << PlaylistMode::single << 3 << 1 << 0 << 2;
    }
    void openLoadsNeighbours()
    {
        QFETCH(PlaylistMode, mode);
        QFETCH(int, count);
        QFETCH(int, index);
        QFETCH(int, previous);
        QFETCH(int, next);
        auto player = makePlayer();
        testsupport::waitFor(player->setVolume(testVolume));
        testsupport::waitFor(player->setPlaylistMode(mode));
        testsupport::waitFor(player->open(queue(count, index), false));

        QCOMPARE(player->state().playlist.index, index);
        QTRY_COMPARE(heldUri(player->playerAt(CrossfadePlayer::currentRole)), uri(index));
        QTRY_COMPARE(heldUri(player->playerAt(CrossfadePlayer::previousRole)), previous < 0 ? QString() : uri(previous));
        QTRY_COMPARE(heldUri(player->playerAt(CrossfadePlayer::nextRole)), next < 0 ? QString() : uri(next));
        QTRY_COMPARE(player->playerAt(CrossfadePlayer::previousRole)->state().volume, 0.0);
        QTRY_COMPARE(player->playerAt(CrossfadePlayer::currentRole)->state().volume, testVolume);
        QTRY_COMPARE(player->playerAt(CrossfadePlayer::nextRole)->state().volume, 0.0);
        for (int role = 0; role < 3; ++role)
            QVERIFY(!player->playerAt(CrossfadePlayer::Role(role))->state().playing);
        dispose(player);
    }

    // The automatic start comes when the remaining time reaches the crossfade
    // length. An item of at most twice that length gets no crossfade: it
    // plays to its end, its completion is published, and the next item
    // follows at once.
    void automaticStart_data()
    {
        QTest::addColumn<int>("crossfadeMs");
        QTest::addColumn<bool>("starts");
        QTest::newRow("1 s on a 3 s item") << 1000 << true;
        QTest::newRow("2 s on a 3 s item") << 2000 << false;
    }
    void automaticStart()
    {
        QFETCH(int, crossfadeMs);
        QFETCH(bool, starts);
        auto player = makePlayer(std::chrono::milliseconds(crossfadeMs));
        testsupport::waitFor(player->setVolume(testVolume));
        testsupport::waitFor(player->open(queue(3, 0), true));
        Player *const first = player->playerAt(CrossfadePlayer::currentRole);
        Player *const second = player->playerAt(CrossfadePlayer::nextRole);

        // Positions as the crossfading player publishes them, with the index
        // current at that moment.
        Duration lastPosition{0};
        std::optional<Duration> positionAtSwitch;
        bool completedSeen = false;
        bool completedAtSwitch = false;
        auto positions = player->stream().position.listen([&](const Duration &p) { lastPosition = p; });
        auto completions = player->stream().completed.listen([&](bool c) { completedSeen = completedSeen || c; });
        auto playlists = player->stream().playlist.listen([&](const Playlist &p) {
            if (p.index == 1 && !positionAtSwitch) {
                positionAtSwitch = lastPosition;
                completedAtSwitch = completedSeen;
            }
        });

        QTRY_VERIFY_WITH_TIMEOUT(positionAtSwitch.has_value(), 6000);
        QVERIFY(completedAtSwitch); // the end is published before the index moves
        const Duration remaining = first->state().duration - *positionAtSwitch;
        if (starts) {
            QVERIFY2(remaining <= 1s && remaining > 500ms,
                     qPrintable(QStringLiteral("started with %1 us left").arg(remaining.count())));
        } else {
            QVERIFY2(remaining < 500ms, qPrintable(QStringLiteral("switched with %1 us left").arg(remaining.count())));
        }
        // The roles have moved: the second player is current and plays.
        QTRY_COMPARE_WITH_TIMEOUT(player->playerAt(CrossfadePlayer::currentRole), second, 2000);
        QTRY_VERIFY(second->state().playing);
        QTRY_VERIFY(player->state().playing);
        QCOMPARE(player->state().playlist.index, 1);
        // Afterwards the old player is paused, rewound and silent.
        QTRY_VERIFY_WITH_TIMEOUT(!player->isCrossfading(), 3000);
        QCOMPARE(player->playerAt(CrossfadePlayer::previousRole), first);
        QTRY_VERIFY(!first->state().playing);
        QTRY_VERIFY(first->state().position < 200ms);
        QTRY_COMPARE(first->state().volume, 0.0);
        QTRY_COMPARE(second->state().volume, testVolume);
        QCOMPARE(heldUri(player->playerAt(CrossfadePlayer::nextRole)), uri(2));
        positions.cancel();
        playlists.cancel();
        completions.cancel();
        dispose(player);
    }

    // A one-item queue in loop mode fades the item into a copy of itself,
    // and the copy, at its end, into the next copy: it never stops.
    void oneItemLoop()
    {
        auto player = makePlayer();
        testsupport::waitFor(player->setPlaylistMode(PlaylistMode::loop));
        testsupport::waitFor(player->open(queue(1, 0), true));
        Player *const first = player->playerAt(CrossfadePlayer::currentRole);
        QTRY_VERIFY_WITH_TIMEOUT(player->playerAt(CrossfadePlayer::currentRole) != first, 5000);
        Player *const copy = player->playerAt(CrossfadePlayer::currentRole);
        QCOMPARE(heldUri(copy), uri(0));
        QTRY_VERIFY(copy->state().playing);
        QCOMPARE(player->state().playlist.index, 0);
        QTRY_VERIFY_WITH_TIMEOUT(player->playerAt(CrossfadePlayer::currentRole) != copy, 5000);
        Player *const again = player->playerAt(CrossfadePlayer::currentRole);
        QCOMPARE(heldUri(again), uri(0));
        QTRY_VERIFY(again->state().playing);
        QTRY_VERIFY(player->state().playing);
        QCOMPARE(player->state().playlist.index, 0);
        dispose(player);
    }

    // The same address twice in a row is crossfaded like any two items: the
    // queue goes on to its third item.
    void sameAddressTwiceGoesOn()
    {
        auto player = makePlayer();
        testsupport::waitFor(player->setVolume(testVolume));
        QList<Media> medias{Media(m_items[0]), Media(m_items[0]), Media(m_items[1])};
        QList<bool> completions;
        auto listener = player->stream().completed.listen([&](bool c) { completions << c; });
        testsupport::waitFor(player->open(Playlist{medias, 0}, true));
        QTRY_COMPARE_WITH_TIMEOUT(player->state().playlist.index, 2, 9000);
        Player *const current = player->playerAt(CrossfadePlayer::currentRole);
        QCOMPARE(heldUri(current), uri(1));
        QTRY_VERIFY(current->state().playing);
        QVERIFY(player->state().playing);
        QVERIFY(completions.count(true) >= 2); // each of the two copies ended
        listener.cancel();
        dispose(player);
    }

    // A second next interrupts the first crossfade and waits for it: there is
    // never more than one crossfade, so never more than two players sound.
    void nextTwiceQuickly()
    {
        auto player = makePlayer();
        testsupport::waitFor(player->setVolume(testVolume));
        testsupport::waitFor(player->open(queue(4, 0), true));
        QTRY_VERIFY(player->state().playing);

        int mostPlaying = 0;
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout, [&] {
            int playing = 0;
            for (int role = 0; role < 3; ++role)
                playing += player->playerAt(CrossfadePlayer::Role(role))->state().playing ? 1 : 0;
            mostPlaying = std::max(mostPlaying, playing);
        });
        sampler.start(10);

        auto first = player->next();
        auto second = player->next();
        testsupport::waitFor(first);
        testsupport::waitFor(second);
        QCOMPARE(player->state().playlist.index, 2);
        QTRY_VERIFY_WITH_TIMEOUT(!player->isCrossfading(), 4000);
        runFor(300ms);
        sampler.stop();

        Player *const current = player->playerAt(CrossfadePlayer::currentRole);
        QCOMPARE(heldUri(current), uri(2));
        QVERIFY(current->state().playing);
        QCOMPARE(heldUri(player->playerAt(CrossfadePlayer::nextRole)), uri(3));
        for (CrossfadePlayer::Role role : {CrossfadePlayer::previousRole, CrossfadePlayer::nextRole}) {
            QVERIFY(!player->playerAt(role)->state().playing);
            QCOMPARE(player->playerAt(role)->state().volume, 0.0);
        }
        QCOMPARE(current->state().volume, testVolume);
        QVERIFY2(mostPlaying <= 2, qPrintable(QString::number(mostPlaying)));
        dispose(player);
    }

    // In single mode the item repeats from its start instead of crossfading.
    void singleModeRepeats()
    {
        auto player = makePlayer();
        testsupport::waitFor(player->setPlaylistMode(PlaylistMode::single));
        testsupport::waitFor(player->open(queue(2, 0), true));
        Player *const first = player->playerAt(CrossfadePlayer::currentRole);

        Duration highest{0};
        bool restarted = false;
        auto positions = player->stream().position.listen([&](const Duration &p) {
            highest = std::max(highest, p);
            if (highest > 2500ms && p < 1s)
                restarted = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(restarted, 7000);
        QCOMPARE(player->state().playlist.index, 0);
        QCOMPARE(player->playerAt(CrossfadePlayer::currentRole), first);
        QVERIFY(first->state().playing);
        QVERIFY(!player->playerAt(CrossfadePlayer::nextRole)->state().playing);
        positions.cancel();
        dispose(player);
    }

    // During the crossfade both items play at once, the old one's volume
    // falling from full and the new one's rising towards full, both
    // positions moving on. (libmpv's file output, ao=pcm, writes as fast as it
    // can rather than in real time, so the players' own state is watched.)
    void crossfadeOverlaps()
    {
        auto player = makePlayer();
        testsupport::waitFor(player->setVolume(testVolume));
        Player *const first = player->playerAt(CrossfadePlayer::currentRole);
        Player *const second = player->playerAt(CrossfadePlayer::nextRole);
        // The two players as their own reports tell it, report by report: a
        // fade step that comes while both play is seen however late the
        // event loop runs.
        struct Reported
        {
            bool playing = false;
            double volume = 0;
        };
        Reported a, b;
        a.volume = first->state().volume;
        b.volume = second->state().volume;
        struct Sample
        {
            qint64 time;
            double firstVolume, secondVolume;
            Duration firstPosition, secondPosition;
        };
        // A sample at each report of a start, a stop or a volume while both
        // items play and the old one is still heard (its volume set to 0
        // after the fade ends the overlap).
        QList<Sample> overlap;
        QElapsedTimer clock;
        clock.start();
        const auto look = [&] {
            if (a.playing && b.playing && a.volume > 0)
                overlap.append({clock.elapsed(), a.volume, b.volume, first->state().position, second->state().position});
        };
        QList<Subscription> subscriptions{
            first->stream().playing.listen([&](bool playing) { a.playing = playing; look(); }),
            first->stream().volume.listen([&](double volume) { a.volume = volume; look(); }),
            second->stream().playing.listen([&](bool playing) { b.playing = playing; look(); }),
            second->stream().volume.listen([&](double volume) { b.volume = volume; look(); }),
        };
        testsupport::waitFor(player->open(queue(2, 0), true));
        QTRY_VERIFY_WITH_TIMEOUT(player->playerAt(CrossfadePlayer::currentRole) == second, 6000);
        QTRY_VERIFY_WITH_TIMEOUT(!player->isCrossfading(), 3000);
        QTRY_VERIFY(!first->state().playing);
        for (Subscription &subscription : subscriptions)
            subscription.cancel();

        // From the moment the new item starts (silent, the old one at full
        // volume) to the old one's end, the volumes only move apart: the old
        // one falls, the new one rises, and for a while both are heard.
        QVERIFY(overlap.size() >= 2);
        const Sample &start = overlap.first();
        const Sample &end = overlap.last();
        QVERIFY2(end.time - start.time >= 200,
                 qPrintable(QStringLiteral("the items overlap for %1 ms").arg(end.time - start.time)));
        bool heard = false;
        for (qsizetype i = 0; i < overlap.size(); ++i) {
            const Sample &sample = overlap.at(i);
            heard = heard || (sample.firstVolume > 0 && sample.secondVolume > 0);
            if (i > 0) {
                QVERIFY(sample.firstVolume <= overlap.at(i - 1).firstVolume);
                QVERIFY(sample.secondVolume >= overlap.at(i - 1).secondVolume);
            }
        }
        QVERIFY2(heard, "the two items were never heard together");
        QVERIFY(end.firstVolume < start.firstVolume);
        QVERIFY(end.secondVolume > start.secondVolume);
        QVERIFY(start.firstVolume <= testVolume && end.secondVolume <= testVolume);
        QVERIFY(end.firstPosition > start.firstPosition);
        QVERIFY(end.secondPosition > start.secondPosition);
        QTRY_COMPARE(second->state().volume, testVolume);
        dispose(player);
    }

    // Any operation stops a running crossfade first and waits for it; after it
    // only the current player sounds.
    void operationInterruptsCrossfade()
    {
        auto player = makePlayer();
        testsupport::waitFor(player->setVolume(testVolume));
        testsupport::waitFor(player->open(queue(3, 0), true));
        QTRY_VERIFY(player->state().playing);
        testsupport::waitFor(player->next());
        QVERIFY(player->isCrossfading());
        runFor(400ms);
        QVERIFY(player->isCrossfading());
        testsupport::waitFor(player->setVolume(30.0));
        QVERIFY(!player->isCrossfading());
        QCOMPARE(player->state().playlist.index, 1);
        Player *const current = player->playerAt(CrossfadePlayer::currentRole);
        QCOMPARE(heldUri(current), uri(1));
        QTRY_COMPARE(current->state().volume, 30.0);
        QTRY_COMPARE(player->playerAt(CrossfadePlayer::previousRole)->state().volume, 0.0);
        QTRY_COMPARE(player->playerAt(CrossfadePlayer::nextRole)->state().volume, 0.0);
        QTRY_VERIFY(!player->playerAt(CrossfadePlayer::previousRole)->state().playing);
        QVERIFY(current->state().playing);
        dispose(player);
    }

    // A crossfade whose step fails is printed and forgotten: the next
    // operation works and the next crossfade runs.
    void failedStepDoesNotBlock()
    {
        CrossfadePlayer::PlayerFactory factory = [](const PlayerConfiguration &c) {
            return std::make_unique<Player>(c, std::make_unique<FlakyNativePlayer>(c));
        };
        auto player = makePlayer(1s, factory);
        testsupport::waitFor(player->open(queue(4, 0), true));
        QTRY_VERIFY(player->state().playing);

        static_cast<FlakyNativePlayer *>(player->playerAt(CrossfadePlayer::nextRole)->platformPlayer())->failingPlays = 1;
        testsupport::waitFor(player->next());
        QTRY_VERIFY(!player->isCrossfading());
        QCOMPARE(player->state().playlist.index, 1);
        QCOMPARE(heldUri(player->playerAt(CrossfadePlayer::currentRole)), uri(1));

        testsupport::waitFor(player->setVolume(testVolume));
        testsupport::waitFor(player->next());
        QVERIFY(player->isCrossfading());
        QCOMPARE(player->state().playlist.index, 2);
        QTRY_COMPARE(heldUri(player->playerAt(CrossfadePlayer::currentRole)), uri(2));
        Player *const current = player->playerAt(CrossfadePlayer::currentRole);
        QTRY_VERIFY(current->state().playing);
        QTRY_VERIFY_WITH_TIMEOUT(!player->isCrossfading(), 3000);
        QTRY_COMPARE(current->state().volume, testVolume);
        dispose(player);
    }

    // A spare player that cannot load its item does not keep the new current
    // player silent.
    void spareFailureStillStartsTheNewItem()
    {
        CrossfadePlayer::PlayerFactory factory = [](const PlayerConfiguration &c) {
            return std::make_unique<Player>(c, std::make_unique<FlakyNativePlayer>(c));
        };
        auto player = makePlayer(1s, factory);
        testsupport::waitFor(player->setVolume(testVolume));
        testsupport::waitFor(player->open(queue(4, 0), true));
        QTRY_VERIFY(player->state().playing);
        Player *const spare = player->playerAt(CrossfadePlayer::previousRole);
        static_cast<FlakyNativePlayer *>(spare->platformPlayer())->failingOpens = 1;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("spare player.*open refused")));
        testsupport::waitFor(player->next());
        QCOMPARE(player->state().playlist.index, 1);
        QTRY_VERIFY_WITH_TIMEOUT(!player->isCrossfading(), 3000);
        Player *const current = player->playerAt(CrossfadePlayer::currentRole);
        QCOMPARE(heldUri(current), uri(1));
        QTRY_VERIFY(current->state().playing);
        QTRY_COMPARE(current->state().volume, testVolume);
        QVERIFY(player->state().playing);
        dispose(player);
    }

    // Removing the current item when others follow it: the following item
    // takes its place at once, and the removed one stops.
    void removeCurrentNotLast()
    {
        auto player = makePlayer();
        testsupport::waitFor(player->setVolume(testVolume));
        testsupport::waitFor(player->open(queue(3, 0), true));
        QTRY_VERIFY(player->state().playing);
        runFor(300ms);
        testsupport::waitFor(player->remove(0));
        QCOMPARE(player->state().playlist.medias.size(), 2);
        QCOMPARE(player->state().playlist.index, 0);
        Player *const current = player->playerAt(CrossfadePlayer::currentRole);
        QCOMPARE(heldUri(current), uri(1));
        // The item after it is loaded beside it (its player reports it a
        // moment later). Read now: the current item is 3 s long, and once it
        // ends there is no next item any more.
        QTRY_COMPARE(heldUri(player->playerAt(CrossfadePlayer::nextRole)), uri(2));
        QTRY_VERIFY(current->state().playing);
        // Read as soon as it plays: the item starts from its beginning. (After
        // the volume has settled on a loaded machine it may be past a second.)
        QVERIFY(current->state().position < 1s);
        QTRY_COMPARE(current->state().volume, testVolume);
        for (CrossfadePlayer::Role role : {CrossfadePlayer::previousRole, CrossfadePlayer::nextRole})
            QTRY_VERIFY(!player->playerAt(role)->state().playing);
        dispose(player);
    }

    // The queue operations that keep the current item playing: move, shuffle
    // and a jump to the current item.
    void queueOperations()
    {
        auto player = makePlayer();
        testsupport::waitFor(player->open(queue(4, 1), true));
        QTRY_VERIFY(player->state().playing);
        Player *const current = player->playerAt(CrossfadePlayer::currentRole);

        // Item 1 goes before the item that stood at 3; the index follows it.
        testsupport::waitFor(player->move(1, 3));
        QList<QString> order;
        for (const Media &media : player->state().playlist.medias)
            order << media.uri();
        QCOMPARE(order, (QList<QString>{uri(0), uri(2), uri(1), uri(3)}));
        QCOMPARE(player->state().playlist.index, 2);
        QCOMPARE(player->playerAt(CrossfadePlayer::currentRole), current);
        QTRY_COMPARE(heldUri(player->playerAt(CrossfadePlayer::previousRole)), uri(2));
        QTRY_COMPARE(heldUri(player->playerAt(CrossfadePlayer::nextRole)), uri(3));

        // Shuffling twice keeps the first saved order; turning it off
        // restores it, the current item staying current throughout.
        testsupport::waitFor(player->setShuffle(true));
        QVERIFY(player->state().shuffle);
        const Playlist shuffled = player->state().playlist;
        QCOMPARE(shuffled.medias[shuffled.index].uri(), uri(1));
        testsupport::waitFor(player->setShuffle(true));
        QCOMPARE(player->state().playlist, shuffled);
        testsupport::waitFor(player->setShuffle(false));
        QVERIFY(!player->state().shuffle);
        order.clear();
        for (const Media &media : player->state().playlist.medias)
            order << media.uri();
        QCOMPARE(order, (QList<QString>{uri(0), uri(2), uri(1), uri(3)}));
        QCOMPARE(player->state().playlist.index, 2);
        QCOMPARE(heldUri(player->playerAt(CrossfadePlayer::currentRole)), uri(1));

        // A jump to the current item resumes it where it stands.
        runFor(500ms);
        testsupport::waitFor(player->pause());
        QTRY_VERIFY(!current->state().playing);
        const Duration pausedAt = current->state().position;
        QVERIFY(pausedAt > 100ms);
        testsupport::waitFor(player->jump(2));
        QTRY_VERIFY(current->state().playing);
        QVERIFY(current->state().position >= pausedAt);
        dispose(player);
    }

    // Errors of a silent neighbour reach the error stream too.
    void neighbourErrorsArePassedOn()
    {
        auto player = makePlayer();
        QStringList errors;
        auto listener = player->stream().error.listen([&](const QString &e) { errors << e; });
        QList<Media> medias{Media(m_items[0]), Media(m_dir.filePath(QStringLiteral("missing.m4a")))};
        testsupport::waitFor(player->open(Playlist{medias, 0}, false));
        QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), 5000);
        listener.cancel();
        dispose(player);
    }

    // Removing the current item when it is the last one.
    void removeCurrentLast_data()
    {
        QTest::addColumn<PlaylistMode>("mode");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("expectedIndex");
        QTest::addColumn<bool>("expectedPlaying");
        QTest::newRow("none: the new last item, paused") << PlaylistMode::none << 3 << 1 << false;
        QTest::newRow("loop: the first item plays") << PlaylistMode::loop << 3 << 0 << true;
        QTest::newRow("loop, only item: nothing plays") << PlaylistMode::loop << 1 << 0 << false;
    }
    void removeCurrentLast()
    {
        QFETCH(PlaylistMode, mode);
        QFETCH(int, count);
        QFETCH(int, expectedIndex);
        QFETCH(bool, expectedPlaying);
        auto player = makePlayer();
        testsupport::waitFor(player->setPlaylistMode(mode));
        testsupport::waitFor(player->open(queue(count, count - 1), true));
        QTRY_VERIFY(player->state().playing);
        runFor(300ms);

        bool completedSeen = false;
        auto completions = player->stream().completed.listen([&](bool c) { completedSeen = completedSeen || c; });
        testsupport::waitFor(player->remove(count - 1));
        QCOMPARE(player->state().playlist.medias.size(), count - 1);
        QCOMPARE(player->state().playlist.index, expectedIndex);
        QTRY_VERIFY(completedSeen);
        Player *const current = player->playerAt(CrossfadePlayer::currentRole);
        if (count > 1)
            QCOMPARE(heldUri(current), uri(expectedIndex));
        QTRY_COMPARE(current->state().playing, expectedPlaying);
        QTRY_COMPARE(player->state().playing, expectedPlaying);
        runFor(300ms);
        for (int role = 0; role < 3; ++role) {
            if (role != CrossfadePlayer::currentRole)
                QVERIFY(!player->playerAt(CrossfadePlayer::Role(role))->state().playing);
        }
        QCOMPARE(current->state().playing, expectedPlaying);
        completions.cancel();
        dispose(player);
    }
};

QTEST_GUILESS_MAIN(TestCrossfadePlayer)
#include "tst_crossfade_player.moc"
