#include "platform/async.h"
#include "platform/async_mutex.h"

#include <QCoroTimer>
#include "testing/wait_for.h"

#include <QTest>

#include <chrono>
#include <vector>
#include <stdexcept>

using namespace std::chrono_literals;
using platform::AsyncMutex;

class AsyncMutexTest : public QObject
{
    Q_OBJECT

private slots:
    void servesWaitersOneAtATimeInArrivalOrder();
    void isNotReentrant();
    void reportsStateAndTryLock();
    void handsOverFromTheEventLoop();
    void longChainOfHandOversDoesNotRecurse();
    void runHoldsTheLockAndReleasesOnException();
    void guardMoveAssignmentReleasesTheOldLock();
};

void AsyncMutexTest::servesWaitersOneAtATimeInArrivalOrder()
{
    AsyncMutex mutex;
    QList<int> order;
    int inside = 0;
    int maxInside = 0;

    auto worker = [&](int id, std::chrono::milliseconds work) -> QCoro::Task<> {
        auto guard = co_await mutex.lock();
        order.append(id);
        maxInside = std::max(maxInside, ++inside);
        // Later arrivals have shorter work, so a lock that is not FIFO or not
        // exclusive would show up in the order or the count.
        co_await QCoro::sleepFor(work);
        --inside;
    };

    std::vector<QCoro::Task<>> tasks;
    for (int id = 0; id < 8; ++id)
        tasks.push_back(worker(id, std::chrono::milliseconds(16 - 2 * id)));
    QCOMPARE(mutex.waiting(), 7);
    QVERIFY(mutex.isLocked());
    for (auto &task : tasks)
        testsupport::waitFor(task);

    QCOMPARE(order, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    QCOMPARE(maxInside, 1);
    QVERIFY(!mutex.isLocked());
    QCOMPARE(mutex.waiting(), 0);
}

// Parameters live in the coroutine frame; a lambda's captures would die with
// the lambda object while the coroutine may still be suspended.
static QCoro::Task<> lockOnce(AsyncMutex &mutex, bool &acquired)
{
    auto guard = co_await mutex.lock();
    acquired = true;
}

void AsyncMutexTest::isNotReentrant()
{
    AsyncMutex mutex;
    bool innerAcquired = false;
    bool timedOut = false;
    bool acquiredDuringHold = true;
    int waitingDuringHold = -1;

    auto holder = [&]() -> QCoro::Task<> {
        auto guard = co_await mutex.lock();
        // A second lock from the holder waits like anybody else's would.
        try {
            co_await platform::withTimeout(lockOnce(mutex, innerAcquired), 50ms);
        } catch (const platform::TimeoutError &) {
            timedOut = true;
        }
        acquiredDuringHold = innerAcquired;
        waitingDuringHold = mutex.waiting();
    };
    testsupport::waitFor(holder());

    QVERIFY(timedOut);
    QVERIFY(!acquiredDuringHold);
    QCOMPARE(waitingDuringHold, 1);
    // The holder let go: the abandoned inner request is served and, since
    // nobody awaits it, releases the lock again by itself.
    QTRY_VERIFY(innerAcquired);
    QTRY_VERIFY(!mutex.isLocked());
}

void AsyncMutexTest::reportsStateAndTryLock()
{
    AsyncMutex mutex;
    QVERIFY(!mutex.isLocked());

    auto first = mutex.tryLock();
    QVERIFY(first.ownsLock());
    QVERIFY(mutex.isLocked());

    auto second = mutex.tryLock();
    QVERIFY(!second.ownsLock());

    auto waiter = mutex.lock();
    QVERIFY(!waiter.isReady());
    QCOMPARE(mutex.waiting(), 1);

    first.unlock();
    QVERIFY(!first.ownsLock());
    // Handed over to the waiter: still locked, and tryLock cannot overtake it.
    QVERIFY(mutex.isLocked());
    QCOMPARE(mutex.waiting(), 0);
    QVERIFY(!mutex.tryLock().ownsLock());

    auto guard = testsupport::waitFor(waiter);
    QVERIFY(guard.ownsLock());
    QVERIFY(mutex.isLocked());
    guard.unlock();
    QVERIFY(!mutex.isLocked());
    guard.unlock(); // a second unlock is harmless
    QVERIFY(!mutex.isLocked());
}

void AsyncMutexTest::handsOverFromTheEventLoop()
{
    AsyncMutex mutex;
    auto guard = mutex.tryLock();
    bool resumed = false;
    auto waiter = lockOnce(mutex, resumed);
    guard.unlock();
    // The releasing code goes on before the next holder runs.
    QVERIFY(!resumed);
    testsupport::waitFor(waiter);
    QVERIFY(resumed);
    QVERIFY(!mutex.isLocked());
}

void AsyncMutexTest::longChainOfHandOversDoesNotRecurse()
{
    // Every holder releases at once from inside its resumed coroutine; served
    // inline, each hand-over would nest one stack frame deeper.
    AsyncMutex mutex;
    auto guard = mutex.tryLock();
    constexpr int count = 20000;
    int served = 0;
    bool inOrder = true;
    auto worker = [&](int id) -> QCoro::Task<> {
        auto g = co_await mutex.lock();
        inOrder = inOrder && served == id;
        ++served;
    };
    std::vector<QCoro::Task<>> tasks;
    tasks.reserve(count);
    for (int i = 0; i < count; ++i)
        tasks.push_back(worker(i));
    guard.unlock();
    testsupport::waitFor(tasks.back());
    QCOMPARE(served, count);
    QVERIFY(inOrder);
    QVERIFY(!mutex.isLocked());
}

void AsyncMutexTest::runHoldsTheLockAndReleasesOnException()
{
    AsyncMutex mutex;
    const int value = testsupport::waitFor(mutex.run([&]() -> QCoro::Task<int> {
        if (!mutex.isLocked())
            throw std::logic_error("run() did not hold the lock");
        co_await QCoro::sleepFor(1ms);
        co_return 42;
    }));
    QCOMPARE(value, 42);
    QVERIFY(!mutex.isLocked());

    bool caught = false;
    try {
        testsupport::waitFor(mutex.run([]() -> QCoro::Task<> {
            co_await QCoro::sleepFor(1ms);
            throw std::runtime_error("boom");
        }));
    } catch (const std::runtime_error &error) {
        caught = QByteArray(error.what()) == "boom";
    }
    QVERIFY(caught);
    QVERIFY(!mutex.isLocked());
}

void AsyncMutexTest::guardMoveAssignmentReleasesTheOldLock()
{
    AsyncMutex a;
    AsyncMutex b;
    auto guard = a.tryLock();
    guard = b.tryLock();
    QVERIFY(!a.isLocked());
    QVERIFY(b.isLocked());
    AsyncMutex::Guard moved(std::move(guard));
    QVERIFY(!guard.ownsLock());
    QVERIFY(moved.ownsLock());
    moved = AsyncMutex::Guard();
    QVERIFY(!b.isLocked());
}

QTEST_GUILESS_MAIN(AsyncMutexTest)
#include "tst_async_mutex.moc"
