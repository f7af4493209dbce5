#include "crossfade/crossfade_player.h"
#include "player/vivaplay.h"
#include "testing/test_support.h"
#include "testing/wait_for.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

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

} // namespace

class TestCrossfadePlayer : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QStringList m_items; // four copies of a 3-second tone, each its own address

    std::unique_ptr<CrossfadePlayer> makePlayer(Duration crossfade = 1s)
    {
        CrossfadePlayerConfiguration configuration;
        configuration.crossfadeDuration = crossfade;
        return std::make_unique<CrossfadePlayer>(configuration);
    }

    Playlist queue(int count, int index) const
    {
        QList<Media> medias;
        for (int i = 0; i < count; ++i)
            medias << Media(m_items[i]);
        return Playlist{medias, index};
    }

    QString uri(int i) const { return Media(m_items[i]).uri(); }

    static void dispose(std::unique_ptr<CrossfadePlayer> &player) { testsupport::waitFor(player->dispose()); }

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
    // length, and never for an item of at most twice that length.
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
        auto positions = player->stream().position.listen([&](const Duration &p) { lastPosition = p; });
        auto playlists = player->stream().playlist.listen([&](const Playlist &p) {
            if (p.index == 1 && !positionAtSwitch)
                positionAtSwitch = lastPosition;
        });
        auto completions = player->stream().completed.listen([&](bool c) { completedSeen = completedSeen || c; });

        if (starts) {
            QTRY_VERIFY_WITH_TIMEOUT(positionAtSwitch.has_value(), 6000);
            const Duration remaining = player->state().duration > Duration::zero()
                                           ? first->state().duration - *positionAtSwitch
                                           : Duration::zero();
            QVERIFY2(remaining <= 1s && remaining > 500ms,
                     qPrintable(QStringLiteral("started with %1 us left").arg(remaining.count())));
            QVERIFY(completedSeen);
            // The roles have moved: the second player is current and plays.
            QTRY_COMPARE_WITH_TIMEOUT(player->playerAt(CrossfadePlayer::currentRole), second, 2000);
            QTRY_VERIFY(second->state().playing);
            // After the fade the old player is paused, rewound and silent.
            QTRY_VERIFY_WITH_TIMEOUT(!player->isCrossfading(), 3000);
            QCOMPARE(player->playerAt(CrossfadePlayer::previousRole), first);
            QTRY_VERIFY(!first->state().playing);
            QTRY_VERIFY(first->state().position < 200ms);
            QTRY_COMPARE(first->state().volume, 0.0);
            QTRY_COMPARE(second->state().volume, testVolume);
            QCOMPARE(heldUri(player->playerAt(CrossfadePlayer::nextRole)), uri(2));
        } else {
            // The item plays to its end and nothing moves on.
            QTRY_VERIFY_WITH_TIMEOUT(completedSeen, 6000);
            QCOMPARE(player->state().playlist.index, 0);
            QCOMPARE(player->playerAt(CrossfadePlayer::currentRole), first);
            QVERIFY(!positionAtSwitch);
            QVERIFY(!second->state().playing);
        }
        positions.cancel();
        playlists.cancel();
        completions.cancel();
        dispose(player);
    }

    // A one-item queue in loop mode fades into a copy of the item once; the
    // copy does not start another crossfade.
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
        // The copy plays to its end without handing over again.
        QTRY_VERIFY_WITH_TIMEOUT(copy->state().completed, 5000);
        QCOMPARE(player->playerAt(CrossfadePlayer::currentRole), copy);
        QVERIFY(!player->isCrossfading());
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
