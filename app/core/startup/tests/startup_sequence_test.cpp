// The start-up sequence: steps run in order, each awaited; a failing step
// ends the run with its error.

#include "app/core/startup/startup_sequence.h"
#include "testing/wait_for.h"

#include <QCoroTimer>
#include <QTest>
#include <QTimer>

#include <stdexcept>

// Runs a four-step sequence with no failure and then with each step failing in turn, checking
// which steps finished and what the failure reports. The steps append their names to a list local
// to the test, and run() yields an empty optional when all of them succeed. A separate case covers
// replacing a name that was not added.
class StartupSequenceTest : public QObject
{
    Q_OBJECT

private slots:
    void failingStepStopsTheRest_data()
    {
        QTest::addColumn<int>("failing"); // -1: none
        for (int k = -1; k < 4; ++k)
            QTest::addRow("step %d fails", k) << k;
    }

    void failingStepStopsTheRest()
    {
        QFETCH(int, failing);
        QStringList ran;
        StartupSequence sequence;
        for (int i = 0; i < 4; ++i) {
            const QString name = QStringLiteral("step %1").arg(i);
            // The captures live in the lambda object, not in the coroutine frame, so the stored
            // step must outlive its own run.
            sequence.add(name, [&ran, name]() -> QCoro::Task<> {
                // Each step waits on the loop before it records its end, so
                // overlapping steps would show up out of order.
                QTimer timer;
                timer.start(5);
                co_await timer;
                ran << name;
            });
        }
        if (failing >= 0) {
            QVERIFY(sequence.replace(QStringLiteral("step %1").arg(failing), []() -> QCoro::Task<> {
                // Suspending first makes the exception surface after the loop resumes the step,
                // not during the initial call.
                co_await QCoro::sleepFor(std::chrono::milliseconds(1));
                throw std::runtime_error("no <b>library</b>");
            }));
        }
        const std::optional<StartupFailure> failure = testsupport::waitFor(sequence.run());
        QStringList expected;
        // With failing at 2, only "step 0" and "step 1" are expected; with -1, all four.
        for (int i = 0; i < (failing < 0 ? 4 : failing); ++i)
            expected << QStringLiteral("step %1").arg(i);
        QCOMPARE(ran, expected);
        QCOMPARE(failure.has_value(), failing >= 0);
        if (failure) {
            QCOMPARE(failure->step, QStringLiteral("step %1").arg(failing));
            // The angle brackets must arrive unescaped.
            QVERIFY(failure->error.contains(QStringLiteral("std::runtime_error: no <b>library</b>")));
            QVERIFY(failure->stackTrace.startsWith(QStringLiteral("Start-up step \"step %1\"").arg(failing)));
        }
    }

    void replaceUnknownStep()
    {
        StartupSequence sequence;
        sequence.add(QStringLiteral("a"), []() -> QCoro::Task<> { co_return; });
        QVERIFY(!sequence.replace(QStringLiteral("b"), []() -> QCoro::Task<> { co_return; }));
        QCOMPARE(sequence.names(), QStringList{QStringLiteral("a")});
    }
};

QTEST_GUILESS_MAIN(StartupSequenceTest)
#include "startup_sequence_test.moc"
