// QML asking for the theme state before start-up made it gets a notifier with
// the default settings; start-up then fills that same notifier.

#include "app/state/tests/fake_portal.h"
#include "app/state/tests/private_bus.h"
#include "app/state/theme_notifier.h"
#include "layouts/src/utils/layouts.h"
#include "testing/wait_for.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace std::chrono_literals;

// Everything sits in one slot because the notifier is shared by the whole process and
// ensureInitialized does its work only on the first call, so the steps cannot be split or
// reordered. Zero durations come first, to check values without a transition, then durations are
// turned on to watch one.
class ThemeNotifierEarlyTest : public QObject
{
    Q_OBJECT

private slots:
    void startUpFillsTheNotifierQmlAlreadyHas()
    {
        QVERIFY(!ThemeNotifier::instance());
        // Has to be registered before create() prints the warning. QTest also fails the test if
        // the expected message never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("used before start-up made it"));
        ThemeNotifier *early = ThemeNotifier::create(nullptr, nullptr);
        QVERIFY(early);
        QCOMPARE(early->themeMode(), ThemeMode::light);
        QCOMPARE(Layouts::instance().theme(), early->theme());

        PrivateBus bus;
        QVERIFY(bus.isRunning());
        FakePortal portal;
        // Set before start-up so that the first read already finds dark: in this test 1 leads to
        // dark and 2 to light.
        portal.colorScheme = 1u;
        QVERIFY(portal.registerOn(bus.connect("portal")));
        ThemeServices services;
        services.bus = bus.connect("application");
        testsupport::waitFor(ThemeNotifier::ensureInitialized(
            ThemeSettings{.animationDuration = AnimationDuration{0us, 0us, 0us}, .themeMode = ThemeMode::system},
            services));
        QCOMPARE(ThemeNotifier::instance(), early);
        QCOMPARE(early->themeMode(), ThemeMode::system);
        QVERIFY(early->systemDark());
        QCOMPARE(early->current(), early->darkTheme());
        QCOMPARE(early->current()->animationDuration(), (AnimationDuration{0us, 0us, 0us}));
        QCOMPARE(Layouts::instance().theme(), early->darkTheme());
        portal.setColorScheme(2u);
        QTRY_COMPARE(Layouts::instance().theme(), early->theme());

        // With animations on, a change of the theme in force passes through
        // themes between the two over 200 ms and ends on the new one.
        early->update(ThemeSettingsChanges{.animationDuration = AnimationDuration{}});
        // The new durations are part of the theme data, so the light theme was just rebuilt and
        // may itself be reached through a transition. Waiting here keeps those frames out of
        // `shown`.
        QTRY_COMPARE(Layouts::instance().theme(), early->theme());
        const QColor from = early->theme()->scaffoldBackgroundColor();
        const QColor to = early->darkTheme()->scaffoldBackgroundColor();
        QVERIFY(from != to);
        QList<QColor> shown;
        QElapsedTimer clock;
        QMetaObject::Connection watch = connect(&Layouts::instance(), &Layouts::themeChanged, this, [&shown] {
            shown << Layouts::instance().theme()->scaffoldBackgroundColor();
        });
        clock.start();
        portal.setColorScheme(1u);
        QTRY_VERIFY(early->systemDark());
        QTRY_COMPARE(Layouts::instance().theme(), early->darkTheme());
        const qint64 elapsed = clock.elapsed();
        // The lambda writes to the local `shown`, while its context object outlives this function.
        disconnect(watch);
        QVERIFY(!early->transitioning());
        // Allows 10 ms for timer rounding: with 200 ms, 190 or more passes.
        QVERIFY2(elapsed >= ThemeNotifier::kTransitionMs - 10, qPrintable(QString::number(elapsed)));
        QCOMPARE(shown.last(), to);
        // Frames between the two, each further from the old background.
        QVERIFY2(shown.size() >= 3, qPrintable(QString::number(shown.size())));
        // Red stands for the whole colour. The first and last entries may equal the two ends, so
        // only values strictly inside count, as proof of a real blend.
        int between = 0;
        int previous = from.red();
        for (const QColor &colour : std::as_const(shown)) {
            QVERIFY(colour.red() <= previous);
            previous = colour.red();
            if (colour.red() < from.red() && colour.red() > to.red())
                ++between;
        }
        QVERIFY(between >= 1);
    }
};

QTEST_MAIN(ThemeNotifierEarlyTest)
#include "tst_theme_notifier_early.moc"
