/*
 * Drives a coroutine semaphore through normal use, closing and destruction, and checks who holds a
 * permit at each moment. QCoro tasks run at once up to their first suspension, so a test can
 * create several requests and read available() and waiting() before the event loop turns. Waiting
 * on the tasks then lets timers fire and permits pass on, while the workers write what happened
 * into a Record that must outlive them.
 */
#include "platform/async_semaphore.h"

#include <QCoroTimer>
#include "testing/wait_for.h"

#include <QTest>

#include <chrono>
#include <vector>

using namespace std::chrono_literals;
using platform::AsyncSemaphore;
using platform::SemaphoreClosedError;

namespace {

struct Record
{
    QList<int> started;
    int inside = 0;
    int maxInside = 0;
    int closedErrors = 0;
};

QCoro::Task<> worker(AsyncSemaphore &semaphore, Record &record, int id, std::chrono::milliseconds work)
{
    try {
        auto permit = co_await semaphore.acquire();
        // Appended only once a permit is held, so the list shows the order of granting, not of
        // asking.
        record.started.append(id);
        record.maxInside = std::max(record.maxInside, ++record.inside);
        co_await QCoro::sleepFor(work);
        // Has to come before the permit goes out of scope at the end of the try block. A waiter
        // resumed by that release could otherwise count itself in while this worker is still
        // counted, pushing maxInside above the limit.
        --record.inside;
    } catch (const SemaphoreClosedError &) {
        ++record.closedErrors;
    }
}

} // namespace

class AsyncSemaphoreTest : public QObject
{
    Q_OBJECT

private slots:
    void limitsConcurrencyFirstComeFirstServed_data();
    void limitsConcurrencyFirstComeFirstServed();
    void releaseHandsThePermitToTheFirstWaiter();
    void closeFailsWaitersAndLaterRequests();
    void destroyingFailsWaiters();
};

void AsyncSemaphoreTest::limitsConcurrencyFirstComeFirstServed_data()
{
    QTest::addColumn<int>("permits");
    QTest::addColumn<int>("workers");
    QTest::newRow("one") << 1 << 6;
    QTest::newRow("two") << 2 << 8;
    QTest::newRow("three") << 3 << 9;
}

void AsyncSemaphoreTest::limitsConcurrencyFirstComeFirstServed()
{
    QFETCH(int, permits);
    QFETCH(int, workers);
    AsyncSemaphore semaphore(permits);
    Record record;
    std::vector<QCoro::Task<>> tasks;
    // Later workers get shorter work: with six, id 0 sleeps 20 ms and id 5 only 5 ms. An order
    // based on duration would therefore differ from the order of arrival.
    for (int id = 0; id < workers; ++id)
        tasks.push_back(worker(semaphore, record, id, std::chrono::milliseconds(2 + 3 * (workers - id))));
    QCOMPARE(semaphore.available(), 0);
    QCOMPARE(semaphore.waiting(), workers - permits);
    for (auto &task : tasks)
        testsupport::waitFor(task);

    QList<int> arrival;
    for (int id = 0; id < workers; ++id)
        arrival.append(id);
    QCOMPARE(record.started, arrival);
    // Equality also catches a semaphore that is too strict and leaves permits idle.
    QCOMPARE(record.maxInside, permits);
    QCOMPARE(semaphore.available(), permits);
    QCOMPARE(semaphore.waiting(), 0);
}

void AsyncSemaphoreTest::releaseHandsThePermitToTheFirstWaiter()
{
    AsyncSemaphore semaphore(1);
    auto held = testsupport::waitFor(semaphore.acquire());
    QVERIFY(held.valid());
    auto first = semaphore.acquire();
    auto second = semaphore.acquire();
    QCOMPARE(semaphore.waiting(), 2);

    held.release();
    // Handed over, never counted as free: no one can overtake the waiter.
    QCOMPARE(semaphore.available(), 0);
    QCOMPARE(semaphore.waiting(), 1);
    auto firstPermit = testsupport::waitFor(first);
    QVERIFY(firstPermit.valid());
    QVERIFY(!second.isReady());

    AsyncSemaphore::Permit moved;
    // The move empties firstPermit, so a single object remains that can give the permit back.
    moved = std::move(firstPermit);
    QVERIFY(!firstPermit.valid());
    moved.release();
    auto secondPermit = testsupport::waitFor(second);
    QVERIFY(secondPermit.valid());
    secondPermit.release();
    QCOMPARE(semaphore.available(), 1);
}

void AsyncSemaphoreTest::closeFailsWaitersAndLaterRequests()
{
    AsyncSemaphore semaphore(1);
    Record record;
    std::vector<QCoro::Task<>> tasks;
    for (int id = 0; id < 4; ++id)
        tasks.push_back(worker(semaphore, record, id, 30ms));
    QCOMPARE(semaphore.waiting(), 3);

    semaphore.close();
    QVERIFY(semaphore.isClosed());
    QCOMPARE(semaphore.waiting(), 0);
    for (auto &task : tasks)
        testsupport::waitFor(task);
    // The holder finished its work; every waiter failed.
    QCOMPARE(record.started, QList<int>{0});
    QCOMPARE(record.closedErrors, 3);

    bool laterFailed = false;
    try {
        testsupport::waitFor(semaphore.acquire());
    } catch (const SemaphoreClosedError &) {
        laterFailed = true;
    }
    QVERIFY(laterFailed);
}

void AsyncSemaphoreTest::destroyingFailsWaiters()
{
    Record record;
    QCoro::Task<> waiter;
    {
        // With no permits at all the worker is sure to queue, and the end of this block destroys
        // the semaphore under it. The record and the task are declared outside because they are
        // used afterwards.
        AsyncSemaphore semaphore(0);
        waiter = worker(semaphore, record, 1, 1ms);
        QCOMPARE(semaphore.waiting(), 1);
    }
    testsupport::waitFor(waiter);
    QCOMPARE(record.closedErrors, 1);
    QVERIFY(record.started.isEmpty());
}

QTEST_GUILESS_MAIN(AsyncSemaphoreTest)
#include "tst_async_semaphore.moc"
