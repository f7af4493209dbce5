// QML asking for the theme state before start-up made it gets a notifier with
// the default settings; start-up then fills that same notifier.

#include "app/state/tests/fake_portal.h"
#include "app/state/tests/private_bus.h"
#include "app/state/theme_notifier.h"
#include "layouts/src/utils/layouts.h"
#include "testing/wait_for.h"

#include <QtTest>

using namespace std::chrono_literals;

class ThemeNotifierEarlyTest : public QObject
{
    Q_OBJECT

private slots:
    void startUpFillsTheNotifierQmlAlreadyHas()
    {
        QVERIFY(!ThemeNotifier::instance());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("used before start-up made it"));
        ThemeNotifier *early = ThemeNotifier::create(nullptr, nullptr);
        QVERIFY(early);
        QCOMPARE(early->themeMode(), ThemeMode::light);
        QCOMPARE(Layouts::instance().theme(), early->theme());

        PrivateBus bus;
        QVERIFY(bus.isRunning());
        FakePortal portal;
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
    }
};

QTEST_MAIN(ThemeNotifierEarlyTest)
#include "tst_theme_notifier_early.moc"
