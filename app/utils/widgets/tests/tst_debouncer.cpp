// The debouncer, the wheel steps and the platform channels.

#include "app/utils/widgets/debouncer.h"
#include "app/utils/window/platform_channels.h"
#include "app/utils/widgets/wheel_steps.h"
#include "testing/wait_for.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// A host that answers the storage folders and records every call.
class FakeHost : public ChannelHost
{
public:
    QCoro::Task<QVariant> invoke(QString channel, QString method, QVariant arguments) override
    {
        // A map turns into an empty string, so for a map the entry ends with its "path" value
        // instead; a plain string argument is recorded as it is.
        calls.append(channel + u' ' + method + u' ' + QVariant(arguments).toString()
                     + (arguments.typeId() == QMetaType::QVariantMap ? arguments.toMap().value("path").toString() : QString()));
        // The trailing slash, the double slash, the "." segment and the empty entry give the
        // controller something to clean up; fakeHost() expects two tidy paths.
        if (method == u"getStorageDirectories")
            co_return QVariantList{QStringLiteral("/storage/emulated/0/"), QStringLiteral("/storage//sd/./Music"), QString()};
        co_return QVariant();
    }
    QStringList calls;
};

} // namespace

class DebouncerTest : public QObject
{
    Q_OBJECT

private slots:
    // Three runs within the delay: only the third runs, one delay after it.
    void lastOfABurst()
    {
        // Declared before the debouncer so that it is destroyed after it; the other way round the
        // owner would delete a child that lives on the stack.
        QObject owner;
        Debouncer debouncer(100ms, &owner);
        QStringList ran;
        QElapsedTimer clock;
        debouncer.run([&] { ran.append("first"); });
        // Shorter than the 100 ms delay, so the first action is still pending when the second
        // replaces it.
        QTest::qWait(40);
        debouncer.run([&] { ran.append("second"); });
        QTest::qWait(40);
        // Started before the run, so the measured time covers the whole delay.
        clock.start();
        debouncer.run([&] { ran.append("third"); });
        QVERIFY(debouncer.pending());
        QTRY_COMPARE_WITH_TIMEOUT(ran, QStringList{"third"}, 2000);
        // The 5 ms of slack are for a coarse timer, which Qt may fire up to 5% early.
        QVERIFY(clock.elapsed() >= 95);
        QVERIFY(!debouncer.pending());
        // Long enough for a dropped action to show up, had its timer survived.
        QTest::qWait(150);
        QCOMPARE(ran, QStringList{"third"});
    }

    void dispose()
    {
        QObject owner;
        Debouncer debouncer(50ms, &owner);
        bool ran = false;
        debouncer.run([&] { ran = true; });
        debouncer.dispose();
        QVERIFY(!debouncer.pending());
        QTest::qWait(120);
        QVERIFY(!ran);
    }

    // The timer belongs to the owner: once the owner is gone nothing runs.
    void ownerDeleted()
    {
        auto *owner = new QObject;
        auto *debouncer = new Debouncer(50ms, owner);
        // Becomes null when the debouncer is destroyed, which shows that deleting the owner
        // deletes it too, not just that the action stays silent.
        QPointer<Debouncer> watch(debouncer);
        bool ran = false;
        debouncer->run([&] { ran = true; });
        delete owner;
        QVERIFY(watch.isNull());
        QTest::qWait(120);
        QVERIFY(!ran);
    }

    // An action may schedule the next one.
    void rerunFromTheAction()
    {
        Debouncer debouncer(10ms, nullptr);
        int runs = 0;
        // Refers to itself by reference, so it has to be a named std::function; run() takes its
        // own copy. The first two calls schedule another, the third stops, and a debouncer that
        // cleared its state after the action would lose the rerun.
        std::function<void()> action = [&] {
            if (++runs < 3)
                debouncer.run(action);
        };
        debouncer.run(action);
        QTRY_COMPARE(runs, 3);
    }

    // Deltas add up to a step per 120 and the remainder is carried on. In the burst of 40s the
    // third and sixth reach 120, and the seventh leaves 40 waiting.
    void wheelSteps_data()
    {
        QTest::addColumn<QList<int>>("deltas");
        QTest::addColumn<QList<int>>("steps");
        QTest::newRow("one notch up") << QList<int>{120} << QList<int>{1};
        QTest::newRow("one notch down") << QList<int>{-120} << QList<int>{-1};
        QTest::newRow("no vertical delta") << QList<int>{0} << QList<int>{0};
        QTest::newRow("eight fifteens") << QList<int>{15, 15, 15, 15, 15, 15, 15, 15}
                                        << QList<int>{0, 0, 0, 0, 0, 0, 0, 1};
        QTest::newRow("touchpad burst") << QList<int>{40, 40, 40, 40, 40, 40, 40}
                                        << QList<int>{0, 0, 1, 0, 0, 1, 0};
        // The turn to −30 discards the 100 collected so far, so −30 − 90 = −120 makes a step down.
        // Were the 100 kept, the sum would be −20 there and no step would come.
        QTest::newRow("reversal drops the rest") << QList<int>{100, -30, -90, 100}
                                                 << QList<int>{0, 0, -1, 0};
        QTest::newRow("two notches at once") << QList<int>{240} << QList<int>{2};
    }

    void wheelSteps()
    {
        QFETCH(QList<int>, deltas);
        QFETCH(QList<int>, steps);
        // One object for the whole row, because the remainder lives in it between calls.
        WheelSteps wheel;
        QList<int> got;
        for (int delta : deltas)
            got.append(wheel.add(delta));
        QCOMPARE(got, steps);
    }

    // Without a host (Linux) every call fails with the missing-implementation error.
    void missingImplementation()
    {
        // Test functions run in the order they are declared, so this one comes before fakeHost()
        // installs a host.
        QVERIFY(!MethodChannel::host());
        QVERIFY_THROWS_EXCEPTION(MissingImplementationError,
                                 testsupport::waitFor(MacOSStorageController::invalidateAccess("/music")));
        QVERIFY_THROWS_EXCEPTION(MissingImplementationError, testsupport::waitFor(AndroidUtils::instance().moveTaskToBack()));
        // Caught by hand because the text is checked too: it must name both the method and the
        // channel.
        try {
            testsupport::waitFor(AndroidStorageController::instance().getStorageDirectories());
            QFAIL("no error");
        } catch (const MissingImplementationError &error) {
            QCOMPARE(QString::fromUtf8(error.what()),
                     "No implementation found for method getStorageDirectories on channel com.brackenfold.sonarell/storage_controller");
        }
    }

    void fakeHost()
    {
        auto host = std::make_shared<FakeHost>();
        MethodChannel::setHost(host);
        const QStringList folders = testsupport::waitFor(AndroidStorageController::instance().getStorageDirectories());
        QCOMPARE(folders, (QStringList{"/storage/emulated/0", "/storage/sd/Music"}));
        // The path is cleaned before it is sent, so the host sees neither the double nor the
        // trailing slash.
        testsupport::waitFor(MacOSStorageController::invalidateAccess("/music//rock/"));
        QCOMPARE(host->calls.last(), "com.brackenfold.sonarell/storage_controller invalidateAccess /music/rock");
        MethodChannel::setHost(nullptr);
    }

    // The host's notifications complete their result once; a second one is
    // printed and ignored.
    void notifications()
    {
        // An instance of its own, so both results start out empty whatever the shared one has
        // received.
        AndroidStorageController controller;
        QCOMPARE(controller.version(), -1);
        controller.channel().receive("notifyDelete", true);
        QCOMPARE(controller.deleteResult().value(), std::optional<bool>(true));
        // Has to come before the call that warns; the test also fails if the warning does not
        // appear.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("notifyDelete arrived again"));
        controller.channel().receive("notifyDelete", false);
        QCOMPARE(controller.deleteResult().value(), std::optional<bool>(true));
        // Still without a value: the delete notification leaves the write result alone. Below,
        // false counts as an answer, distinct from none.
        QVERIFY(!controller.writeResult().value());
        controller.channel().receive("notifyWrite", false);
        QCOMPARE(controller.writeResult().value(), std::optional<bool>(false));
        // An unknown notification only has to return without an exception.
        controller.channel().receive("somethingElse", true);
    }
};

// The timers and waits need a running event loop, hence an application object.
QTEST_MAIN(DebouncerTest)
#include "tst_debouncer.moc"
