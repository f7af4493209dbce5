// The native player driven as a user would: early operations, disposal in
// the middle of event handling, failing loads and awkward addresses.
#include "player/errors.h"
#include "player/native/initializer.h"
#include "player/native_player.h"
#include "player/tests/native_test_support.h"
#include "player/vivaplay.h"
#include "platform/async.h"
#include "testing/test_support.h"
#include "testing/wait_for.h"

#include <QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>

using namespace player;
using namespace nativetest;
using namespace std::chrono_literals;

namespace player {
// Hands an event to a player as its event delivery does.
struct NativePlayerEventProbe
{
    static QCoro::Task<> dispatch(NativePlayer &player, mpv_event *event) { return player.dispatch(event); }
};
} // namespace player

namespace {

// Runs a task and records how it ended, without waiting for it.
struct Outcome
{
    bool done = false;
    QString error;
};

QCoro::Task<> record(QCoro::Task<> task, std::shared_ptr<Outcome> outcome)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &error) {
        outcome->error = QString::fromUtf8(error.what());
    }
    outcome->done = true;
}

std::shared_ptr<Outcome> start(QCoro::Task<> task)
{
    auto outcome = std::make_shared<Outcome>();
    platform::runDetached(record(std::move(task), outcome), QStringLiteral("test"));
    return outcome;
}

// libmpv as the real one, except that some events never arrive.
std::shared_ptr<const MpvApi> realMpv;
bool dropIdleActive = false;

mpv_event *waitEventWithoutIdle(mpv_handle *handle, double timeout)
{
    for (;;) {
        mpv_event *event = realMpv->wait_event(handle, timeout);
        if (event && event->event_id == MPV_EVENT_IDLE)
            continue;
        if (dropIdleActive && event && event->event_id == MPV_EVENT_PROPERTY_CHANGE
            && qstrcmp(static_cast<mpv_event_property *>(event->data)->name, "idle-active") == 0)
            continue;
        return event;
    }
}

// A worker's wait that does not return on mpv_wakeup (for five seconds).
std::atomic<bool> stuckWaitLeft{false};
mpv_event *stuckWaitEvent(mpv_handle *, double)
{
    struct Leaving
    {
        ~Leaving() { stuckWaitLeft = true; }
    } leaving;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 5000)
        QThread::msleep(20);
    return nullptr;
}

std::shared_ptr<MpvApi> mpvCopy()
{
    realMpv = MpvApi::current();
    return std::make_shared<MpvApi>(*realMpv);
}

} // namespace

class TestNativePlayerFaults : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;

private slots:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        qputenv("SONARELL_MPV_AO", "null");
        Vivaplay::ensureInitialized();
    }

    // A queue opened at once after construction starts at its chosen item.
    void openRightAfterConstructionKeepsTheIndex()
    {
        for (int round = 0; round < 3; ++round) {
            auto player = std::make_unique<NativePlayer>();
            testsupport::waitFor(player->open(Playlist{mediasOf(QStringLiteral("ABC")), 2}, false));
            QTRY_COMPARE_WITH_TIMEOUT(mpvProperty(*player, "playlist-playing-pos"), QStringLiteral("2"), kTimeout);
            QTest::qWait(100);
            QCOMPARE(mpvProperty(*player, "playlist-playing-pos"), QStringLiteral("2"));
            testsupport::waitFor(player->dispose());
        }
    }

    // libmpv's idle event is not promised: without it the player becomes
    // ready all the same, a little later, and opens at the chosen index.
    void readyWithoutTheIdleEvent()
    {
        auto mpv = mpvCopy();
        mpv->wait_event = &waitEventWithoutIdle;
        dropIdleActive = false;
        MpvApi::overrideCurrent(mpv);
        auto restore = qScopeGuard([] { MpvApi::overrideCurrent(nullptr); });
        auto player = std::make_unique<NativePlayer>();
        MpvApi::overrideCurrent(nullptr);
        auto opened = start(player->open(Playlist{mediasOf(QStringLiteral("ABC")), 1}, false));
        QTRY_VERIFY_WITH_TIMEOUT(opened->done, 8000);
        QCOMPARE(opened->error, QString());
        QTRY_COMPARE_WITH_TIMEOUT(mpvProperty(*player, "playlist-playing-pos"), QStringLiteral("1"), kTimeout);
        testsupport::waitFor(player->dispose());
    }

    // A player that never becomes ready stalls nobody else, and its
    // operations fail with a clear error after a while.
    void unreadyPlayerStallsNoOtherPlayer()
    {
        auto mpv = mpvCopy();
        mpv->wait_event = &waitEventWithoutIdle;
        dropIdleActive = true;
        MpvApi::overrideCurrent(mpv);
        auto restore = qScopeGuard([] {
            MpvApi::overrideCurrent(nullptr);
            dropIdleActive = false;
        });
        QElapsedTimer clock;
        clock.start();
        auto stuck = std::make_unique<NativePlayer>();
        MpvApi::overrideCurrent(nullptr);
        auto waiting = start(stuck->play());
        QTest::qWait(200);
        QVERIFY(!waiting->done);

        auto other = std::make_unique<NativePlayer>();
        auto opened = start(other->open(Playlist{mediasOf(QStringLiteral("AB")), 1}, false));
        QTRY_VERIFY_WITH_TIMEOUT(opened->done, 5000);
        QCOMPARE(opened->error, QString());
        QTRY_COMPARE_WITH_TIMEOUT(mpvProperty(*other, "playlist-playing-pos"), QStringLiteral("1"), kTimeout);
        testsupport::waitFor(other->dispose());
        QVERIFY(!waiting->done);

        QTRY_VERIFY_WITH_TIMEOUT(waiting->done, 15000);
        QVERIFY(clock.elapsed() >= 9000);
        QVERIFY2(waiting->error.contains(QStringLiteral("did not report itself ready")), qPrintable(waiting->error));
        // Disposal fails the same way; deleting the player releases it.
        auto disposal = start(stuck->dispose());
        QTRY_VERIFY(disposal->done);
        QVERIFY(disposal->error.contains(QStringLiteral("did not report itself ready")));
        stuck.reset();
        QVERIFY(!NativePlayer::lock().isLocked());
    }

    // dispose returns only once the handling of an event (here an unload
    // hook that takes a while, entered while dispose runs) has ended; the
    // object may then go at once.
    void disposeWaitsForTheRunningHook()
    {
        TestPlayer p;
        bool hookEntered = false;
        bool hookLeft = false;
        p->unloadHooks.push_back([&]() -> QCoro::Task<> {
            hookEntered = true;
            co_await QCoro::sleepFor(1000ms);
            hookLeft = true;
        });
        static mpv_event_hook hook{};
        hook.name = "on_unload";
        hook.id = 987654;
        static mpv_event event{};
        event.event_id = MPV_EVENT_HOOK;
        event.data = &hook;
        auto handled = start(NativePlayerEventProbe::dispatch(*p, &event));
        QTRY_VERIFY(hookEntered);
        testsupport::waitFor(p->dispose());
        QVERIFY(hookLeft);
        QVERIFY(handled->done);
        p.player.reset();
    }

    // Deleting a player whose creation has not finished leaves the lock
    // free for the players that come after it.
    void deletingDuringCreationFreesTheLock_data()
    {
        QTest::addColumn<bool>("whileWaitingForTheLock");
        QTest::newRow("waiting for the lock") << true;
        QTest::newRow("setting libmpv up") << false;
    }
    void deletingDuringCreationFreesTheLock()
    {
        QFETCH(bool, whileWaitingForTheLock);
        if (whileWaitingForTheLock) {
            auto guard = testsupport::waitFor(NativePlayer::lock().lock());
            auto player = std::make_unique<NativePlayer>();
            QTest::qWait(20);
            QVERIFY(!player->handle());
            player.reset();
            guard.unlock();
        } else {
            auto player = std::make_unique<NativePlayer>();
            auto created = start(player->waitForCreation());
            while (!player->handle())
                QCoreApplication::processEvents();
            QVERIFY(!created->done);
            QVERIFY(NativePlayer::lock().isLocked());
            player.reset();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!NativePlayer::lock().isLocked(), 2000);
        auto next = std::make_unique<NativePlayer>();
        auto ready = start(next->setVolume(40));
        QTRY_VERIFY_WITH_TIMEOUT(ready->done, kTimeout);
        QCOMPARE(ready->error, QString());
        testsupport::waitFor(next->dispose());
    }

    // A worker that does not stop at once holds nobody up, and is killed
    // two seconds after its stop.
    void stuckWorkerIsKilledAfterTwoSeconds()
    {
        Initializer::setDelivery(Initializer::Delivery::worker);
        auto restore = qScopeGuard([] { Initializer::setDelivery(std::nullopt); });
        auto mpv = mpvCopy();
        mpv->wait_event = &stuckWaitEvent;
        stuckWaitLeft = false;
        mpv_handle *handle = Initializer::create(mpv, [](mpv_event *) -> QCoro::Task<> { co_return; }, {});
        QTest::qWait(100);
        QElapsedTimer clock;
        clock.start();
        Initializer::dispose(handle);
        QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!Initializer::isDelivering(handle));
        QTest::qWait(1500);
        QVERIFY(!stuckWaitLeft);
        QTRY_VERIFY_WITH_TIMEOUT(stuckWaitLeft, 2000);
        QVERIFY2(clock.elapsed() < 3500, qPrintable(QString::number(clock.elapsed())));
        QTest::qWait(100);
        realMpv->terminate_destroy(handle);
    }
};

QTEST_GUILESS_MAIN(TestNativePlayerFaults)
#include "tst_native_player_faults.moc"
