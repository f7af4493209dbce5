#include "app/core/media_player/tests/media_player_test_support.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

using namespace mediaplayertest;
using namespace std::chrono;

class TestMediaPlayer : public QObject
{
    Q_OBJECT

    Environment m_env;

private slots:
    void initTestCase() { m_env.setUp(); }

    // The queue opens and the state follows the engine: index, playing,
    // position, duration, audio format. One queue publication per open; a
    // position tick touches neither the queue nor the index.
    void openPlaysAndStateFollows()
    {
        HookCounter hooks;
        MediaPlayer *player = makePlayer();
        QAbstractItemModelTester tester(player->queue());
        QSignalSpy queue(player, &MediaPlayer::playablesChanged);
        QSignalSpy resets(player->queue(), &QAbstractItemModel::modelReset);
        QSignalSpy index(player, &MediaPlayer::indexChanged);
        MediaPlayer::OpenOptions options;
        options.index = 1;
        options.mix = false;
        testsupport::waitFor(player->open(m_env.playables(QStringLiteral("ABC")), options));
        QCOMPARE(hooks.open, 1);
        QTRY_COMPARE_WITH_TIMEOUT(player->state().playables.size(), 3, kTimeout);
        QCOMPARE(titles(player->state().playables), QStringLiteral("ABC"));
        QCOMPARE(player->state().index, 1);
        QTRY_VERIFY_WITH_TIMEOUT(player->state().playing, kTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(player->state().duration > milliseconds(1500), kTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(player->state().position > microseconds(0), kTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(player->state().audioParams.sampleRate.has_value(), kTimeout);
        QVERIFY(!player->audioFormatLabel().isEmpty());
        QVERIFY(player->hasCurrent());
        QCOMPARE(player->current()->uri, m_env.files.value(QLatin1Char('B')));
        QCOMPARE(player->queue()->count(), 3);
        QCOMPARE(player->queue()->data(player->queue()->index(2), MediaPlayerQueueModel::TitleRole).toString(),
                 QStringLiteral("C"));

        QCOMPARE(queue.size(), 1);
        QCOMPARE(resets.size(), 1);
        const qsizetype indexChanges = index.size();
        QSignalSpy position(player, &MediaPlayer::positionChanged);
        QTRY_VERIFY_WITH_TIMEOUT(position.size() >= 3, kTimeout);
        QCOMPARE(queue.size(), 1);
        QCOMPARE(resets.size(), 1);
        QCOMPARE(index.size(), indexChanges);
        player->dispose();
    }

    // With an empty queue nothing throws: no current item.
    void gettersNeverThrow()
    {
        MediaPlayer player(nullptr);
        QVERIFY(!player.hasCurrent());
        QVERIFY(!player.current().has_value());
        QVERIFY(player.currentMap().isEmpty());
        QVERIFY(player.isFirst());
        QVERIFY(player.isLast());
        QVERIFY(player.audioFormatLabel().isEmpty());
        QVERIFY(!player.mixOffset().isValid());
        QCOMPARE(player.queue()->count(), 0);
    }

    // An operation issued before the engine player exists waits for it; one
    // that never gets a player fails clearly after its bound.
    void earlyCallWaits()
    {
        HookCounter hooks;
        auto *player = new MediaPlayer(nullptr);
        player->setPlayerWaitTimeout(milliseconds(300));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, testsupport::waitFor(player->setVolume(50)));

        player->setPlayerWaitTimeout(milliseconds(kTimeout));
        QCoro::Task<> early = player->setVolume(40);
        QVERIFY(!player->isPlayerReady());
        PlaybackState saved;
        saved.volume = 70;
        testsupport::waitFor(player->setPlaybackState(saved));
        testsupport::waitFor(early);
        QTRY_COMPARE_WITH_TIMEOUT(player->state().volume, 40.0, kTimeout);
        player->dispose();
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, testsupport::waitFor(player->next()));
    }
};

QTEST_GUILESS_MAIN(TestMediaPlayer)
#include "tst_media_player.moc"
