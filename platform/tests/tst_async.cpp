/*
 * Checks the coroutine helpers: racing a task against a time-out, running a task that nobody
 * awaits, printing errors, and waiting for a signal. Small coroutines play the tasks, which
 * succeed, fail or return a move-only value after a short delay, and report through pointers to
 * the test's local variables. A task that lost its race still runs on, so the tests wait for its
 * flag before they return. Printed errors are read back through a message handler that stays
 * installed while a capture object lives.
 */
#include "platform/async.h"

#include <QCoroTimer>
#include <QRegularExpression>
#include "testing/wait_for.h"

#include <QTest>

#include <chrono>
#include <memory>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// With a zero delay the coroutine never suspends, so the returned task is already done. If given,
// finished must stay valid until the task ends, which can be after a time-out.
QCoro::Task<int> valueAfter(std::chrono::milliseconds delay, int value, bool *finished = nullptr)
{
    if (delay.count() > 0)
        co_await QCoro::sleepFor(delay);
    if (finished)
        *finished = true;
    co_return value;
}

QCoro::Task<> doneAfter(std::chrono::milliseconds delay, bool *finished)
{
    co_await QCoro::sleepFor(delay);
    *finished = true;
}

QCoro::Task<int> failAfter(std::chrono::milliseconds delay)
{
    co_await QCoro::sleepFor(delay);
    // Thrown after a suspension, so the error is held by the task and reaches whoever awaits it.
    throw std::runtime_error("task failed");
}

// A unique_ptr cannot be copied, so the test compiles only if the result is moved all the way out
// to the caller.
QCoro::Task<std::unique_ptr<int>> moveOnly()
{
    co_await QCoro::sleepFor(1ms);
    co_return std::make_unique<int>(7);
}

// Captures everything printed through Qt's message handler.
struct MessageCapture
{
    // Static because Qt takes a plain function pointer as handler, which cannot carry an object.
    // Captures alive at the same time would share these lists.
    static inline QStringList messages;
    // Runs parallel to messages: the same index belongs to the same message.
    static inline QStringList categories;
    QtMessageHandler previous;
    MessageCapture()
    {
        // The lists outlive each capture, so what an earlier test printed is dropped first.
        messages.clear();
        categories.clear();
        previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context, const QString &text) {
            messages.append(text);
            categories.append(QString::fromUtf8(context.category));
        });
    }
    // Puts the earlier handler back, also when a failed check leaves the test early.
    ~MessageCapture() { qInstallMessageHandler(previous); }
};

// Emits on demand.
class Pinger : public QObject
{
    Q_OBJECT

signals:
    void pinged(int n);
};

// Counts its resumptions after each emission it waits for, up to `waits`.
QCoro::Task<> countWakes(Pinger *pinger, int waits, int *wakes)
{
    for (int i = 0; i < waits; ++i) {
        // Each round waits anew, so an emission that came before this wait does not count for it.
        // The pinger may be null.
        co_await platform::nextEmission(pinger, &Pinger::pinged);
        ++*wakes;
    }
}

} // namespace

class AsyncTest : public QObject
{
    Q_OBJECT

private slots:
    void timeoutRace_data();
    void timeoutRace();
    void timeoutPassesTheTasksErrorOn();
    void timedOutTaskRunsToItsEnd();
    void voidAndMoveOnlyResults();
    void runDetachedPrintsEscapedErrors();
    void runDetachedTaskOutlivesItsHandle();
    void printErrorDescribesTheError();
    void nextEmissionResumesOnce_data();
    void nextEmissionResumesOnce();
    void nextEmissionEndsWithItsSender();
};

void AsyncTest::timeoutRace_data()
{
    QTest::addColumn<int>("taskMs");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<bool>("timesOut");
    // A task that is already done wins even against a time-out of zero.
    QTest::newRow("already done, zero time-out") << 0 << 0 << false;
    QTest::newRow("already done, long time-out") << 0 << 1000 << false;
    // The gap between 5 and 2000 ms is wide, so that a slow machine does not turn the result
    // round.
    QTest::newRow("task first") << 5 << 2000 << false;
    QTest::newRow("timer first") << 300 << 20 << true;
    QTest::newRow("zero time-out, pending task") << 50 << 0 << true;
}

void AsyncTest::timeoutRace()
{
    QFETCH(int, taskMs);
    QFETCH(int, timeoutMs);
    QFETCH(bool, timesOut);

    bool timedOut = false;
    bool finished = false;
    // Stays 0 on a time-out, because the exception skips the assignment.
    int value = 0;
    try {
        value = testsupport::waitFor(platform::withTimeout(valueAfter(std::chrono::milliseconds(taskMs), 5, &finished),
                                                     std::chrono::milliseconds(timeoutMs)));
    } catch (const platform::TimeoutError &) {
        timedOut = true;
    }
    QCOMPARE(timedOut, timesOut);
    QCOMPARE(value, timesOut ? 0 : 5);
    // Checked right after the race: the time-out must be reported while the task is still running,
    // not once it has ended.
    QCOMPARE(finished, !timesOut);
    // Either way the task runs to its own end.
    QTRY_VERIFY(finished);
}

void AsyncTest::timeoutPassesTheTasksErrorOn()
{
    QString message;
    try {
        testsupport::waitFor(platform::withTimeout(failAfter(5ms), 2s));
    } catch (const platform::TimeoutError &) {
        // Each handler leaves its own text, so a time-out cannot pass for the task's error.
        // Without any exception the message stays empty and the comparison fails.
        message = QStringLiteral("timed out");
    } catch (const std::runtime_error &error) {
        message = QString::fromUtf8(error.what());
    }
    QCOMPARE(message, QStringLiteral("task failed"));
}

void AsyncTest::timedOutTaskRunsToItsEnd()
{
    bool finished = false;
    bool timedOut = false;
    try {
        testsupport::waitFor(platform::withTimeout(valueAfter(60ms, 1, &finished), 10ms));
    } catch (const platform::TimeoutError &) {
        timedOut = true;
    }
    QVERIFY(timedOut);
    // The time-out came at 10 ms and the task needs 60 ms, so it must still be pending here, and
    // then finish although nobody awaits it.
    QVERIFY(!finished);
    QTRY_VERIFY(finished);
}

void AsyncTest::voidAndMoveOnlyResults()
{
    bool finished = false;
    testsupport::waitFor(platform::withTimeout(doneAfter(5ms, &finished), 2s));
    QVERIFY(finished);

    // The same race with a task that has no result: 10 ms against 200 ms.
    bool timedOut = false;
    bool late = false;
    try {
        testsupport::waitFor(platform::withTimeout(doneAfter(200ms, &late), 10ms));
    } catch (const platform::TimeoutError &) {
        timedOut = true;
    }
    QVERIFY(timedOut);
    QVERIFY(!late);
    QTRY_VERIFY(late);

    auto pointer = testsupport::waitFor(platform::withTimeout(moveOnly(), 2s));
    QVERIFY(pointer);
    QCOMPARE(*pointer, 7);
}

// Sets the flag before its first suspension and fails only later, when the caller has long gone
// on.
static QCoro::Task<> failingJob(bool *started)
{
    *started = true;
    co_await QCoro::sleepFor(5ms);
    throw std::runtime_error("detached failure");
}

void AsyncTest::runDetachedPrintsEscapedErrors()
{
    MessageCapture capture;
    bool started = false;
    platform::runDetached(failingJob(&started), QStringLiteral("Library refresh"));
    // No event loop has run yet, so the task must have started inside the call itself.
    QVERIFY(started);
    // The error appears only when the event loop resumes the task, so the test has to wait for it.
    QTRY_COMPARE(MessageCapture::messages.size(), 1);
    const QString text = MessageCapture::messages.first();
    QVERIFY2(text.startsWith(QStringLiteral("Library refresh: std::runtime_error: detached failure")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Stack trace:")), qPrintable(text));

    // A non-standard exception is reported too.
    platform::runDetached([]() -> QCoro::Task<> {
        // The lambda object is gone after the statement, while the coroutine still sleeps. That
        // works because it captures nothing.
        co_await QCoro::sleepFor(1ms);
        throw 42;
    }());
    QTRY_COMPARE(MessageCapture::messages.size(), 2);
    // An int has no what(), so its type name is printed instead. Without a context the line begins
    // with that name.
    QVERIFY2(MessageCapture::messages.last().startsWith(QStringLiteral("int (not a std::exception)")),
             qPrintable(MessageCapture::messages.last()));
}

void AsyncTest::runDetachedTaskOutlivesItsHandle()
{
    MessageCapture capture;
    bool finished = false;
    platform::runDetached(doneAfter(10ms, &finished));
    // The task handle passed in was a temporary and is gone by now; the coroutine must still be
    // suspended, not destroyed.
    QVERIFY(!finished);
    QTRY_VERIFY(finished);
    // A detached task that succeeds prints nothing.
    QVERIFY(MessageCapture::messages.isEmpty());
}

void AsyncTest::printErrorDescribesTheError()
{
    MessageCapture capture;
    platform::printError(QStringLiteral("Saving"), std::invalid_argument("bad value"));
    // The error may also come as an exception_ptr. An empty context leaves out the prefix, colon
    // included.
    platform::printError(QString(), std::make_exception_ptr(std::out_of_range("index 9")));
    QCOMPARE(MessageCapture::messages.size(), 2);
    QVERIFY2(MessageCapture::messages[0].startsWith(QStringLiteral("Saving: std::invalid_argument: bad value\n  Stack trace:\n    #0 ")),
             qPrintable(MessageCapture::messages[0]));
    // The trace names the reporting caller.
    QVERIFY2(MessageCapture::messages[0].contains(QStringLiteral("printErrorDescribesTheError")),
             qPrintable(MessageCapture::messages[0]));
    QVERIFY2(MessageCapture::messages[1].startsWith(QStringLiteral("std::out_of_range: index 9")),
             qPrintable(MessageCapture::messages[1]));

    static const QLoggingCategory library("sonarell.tags");
    platform::printError(library, QStringLiteral("Reading tags"), std::runtime_error("broken frame"));
    platform::printError(library, QString(), std::make_exception_ptr(std::runtime_error("other")));
    QCOMPARE(MessageCapture::messages.size(), 4);
    // The first two calls named no category and are expected under the default one; the last two
    // carry the category they were given.
    QCOMPARE(MessageCapture::categories,
             (QStringList{QStringLiteral("sonarell.error"), QStringLiteral("sonarell.error"),
                          QStringLiteral("sonarell.tags"), QStringLiteral("sonarell.tags")}));
    QVERIFY(MessageCapture::messages[2].startsWith(QStringLiteral("Reading tags: std::runtime_error: broken frame\n  Stack trace:")));
    QVERIFY(MessageCapture::messages[3].startsWith(QStringLiteral("std::runtime_error: other")));
}

// Several emissions in one turn wake a waiting task once, on a later turn;
// once the task has ended, the rest reach nothing (no freed coroutine runs).
void AsyncTest::nextEmissionResumesOnce_data()
{
    QTest::addColumn<int>("emissions");
    QTest::addColumn<int>("waits");
    QTest::newRow("one emission") << 1 << 1;
    QTest::newRow("three emissions, task ends after the first") << 3 << 1;
    // The three emissions count as one wake, so the second wait stays open until the later
    // emission.
    QTest::newRow("three emissions, task waits again") << 3 << 2;
}

void AsyncTest::nextEmissionResumesOnce()
{
    QFETCH(int, emissions);
    QFETCH(int, waits);
    Pinger pinger;
    int wakes = 0;
    // The task runs up to its first wait inside this call, so it is already listening when the
    // emissions begin.
    platform::runDetached(countWakes(&pinger, waits, &wakes));
    for (int i = 0; i < emissions; ++i)
        emit pinger.pinged(i);
    QCOMPARE(wakes, 0); // not inside the emission
    QTRY_COMPARE(wakes, 1);
    // Gives further wakes, had the other emissions queued them, ten turns to show up.
    for (int turn = 0; turn < 10; ++turn)
        QCoreApplication::processEvents();
    QCOMPARE(wakes, 1);
    if (waits > 1) {
        // The second wait is open by now, so one more emission takes the count from 1 to 2.
        emit pinger.pinged(0);
        QTRY_COMPARE(wakes, 2);
    }
}

void AsyncTest::nextEmissionEndsWithItsSender()
{
    auto pinger = std::make_unique<Pinger>();
    int wakes = 0;
    platform::runDetached(countWakes(pinger.get(), 1, &wakes));
    // Destroying the sender must wake the waiting task; otherwise it would stay suspended for
    // good.
    pinger.reset();
    QTRY_COMPARE(wakes, 1);
    platform::runDetached(countWakes(nullptr, 1, &wakes));
    // With a null sender there is nothing to wait for: the task ends inside the call, so the count
    // is 2 without a turn of the event loop.
    QCOMPARE(wakes, 2);
}

// The QCoreApplication made here provides the event loop that the timers and later resumptions
// need.
QTEST_GUILESS_MAIN(AsyncTest)
#include "tst_async.moc"
