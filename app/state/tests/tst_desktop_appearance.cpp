// The desktop's light/dark preference from a fake desktop portal on a private
// bus, and the theme state following it.

#include "app/state/desktop_appearance.h"
#include "app/state/tests/fake_portal.h"
#include "app/state/tests/private_bus.h"
#include "app/state/theme_notifier.h"
#include "layouts/src/utils/layouts.h"
#include "testing/wait_for.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

using namespace std::chrono_literals;

// Each test function gets a fresh bus from init(), puts a FakePortal on it where one is needed,
// and gives the code under test a second connection, so reads and signals really cross the bus.
class DesktopAppearanceTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PrivateBus> m_bus;
    // Not reset by init(): Qt Test runs all functions on one object, so the numbers go on rising
    // from test to test.
    int m_connections = 0;

    // Connection names are global to the process in QtDBus, so each call takes a new one:
    // connection1 for the portal, connection2 for the reader, and so on.
    QDBusConnection connection()
    {
        return m_bus->connect(QStringLiteral("connection%1").arg(++m_connections));
    }

private slots:
    void init()
    {
        m_bus = std::make_unique<PrivateBus>();
        QVERIFY2(m_bus->isRunning(), "dbus-daemon did not start");
    }
    // Runs after the test function has returned, so the portal and other locals on its stack are
    // gone before the bus is.
    void cleanup() { m_bus.reset(); }

    // First: the first reader of the process must already follow changes.
    void followsSettingChanged()
    {
        FakePortal portal;
        portal.colorScheme = 2u;
        QVERIFY(portal.registerOn(connection()));
        DesktopAppearance appearance(connection());
        testsupport::waitFor(appearance.start(1s));
        QVERIFY(!appearance.dark());
        // The spy starts after the first read has finished, so it counts later changes only: one
        // for 2 to 1, a second for 1 to 0.
        QSignalSpy changed(&appearance, &DesktopAppearance::darkChanged);
        portal.setColorScheme(1u);
        QTRY_VERIFY(appearance.dark());
        QCOMPARE(changed.size(), 1);
        portal.changeOtherSetting();
        portal.setColorScheme(0u);
        QTRY_VERIFY(!appearance.dark());
        QCOMPARE(changed.size(), 2);
    }

    void readsThePreference_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("dark");
        // 1 is the only value that means dark; no preference, unknown numbers and other types all
        // fall back to light.
        QTest::newRow("1 prefers dark") << QVariant(1u) << true;
        QTest::newRow("2 prefers light") << QVariant(2u) << false;
        QTest::newRow("0 no preference") << QVariant(0u) << false;
        QTest::newRow("7 unknown") << QVariant(7u) << false;
        // The wrong type for this setting: the word is not interpreted, even though it says dark.
        QTest::newRow("text") << QVariant(QStringLiteral("dark")) << false;
    }
    void readsThePreference()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, dark);
        FakePortal portal;
        portal.colorScheme = value;
        QVERIFY(portal.registerOn(connection()));
        DesktopAppearance appearance(connection());
        testsupport::waitFor(appearance.start(1s));
        // One request is enough whatever comes back; an odd value does not cause a second read.
        QCOMPARE(portal.reads, 1);
        QCOMPARE(appearance.dark(), dark);
    }

    void noPortalIsLight()
    {
        DesktopAppearance appearance(connection());
        QElapsedTimer timer;
        timer.start();
        testsupport::waitFor(appearance.start(1s));
        QVERIFY(!appearance.dark());
        // Nobody owns the portal's name on this bus. The limit is the 1 s given to start() plus
        // 500 ms of slack.
        QVERIFY2(timer.elapsed() < 1500, qPrintable(QString::number(timer.elapsed())));
    }

    void silentPortalIsLightWithinTheBound()
    {
        FakePortal portal;
        portal.silent = true;
        QVERIFY(portal.registerOn(connection()));
        DesktopAppearance appearance(connection());
        QElapsedTimer timer;
        timer.start();
        testsupport::waitFor(appearance.start(300ms));
        QVERIFY(!appearance.dark());
        // The request did reach the portal, so the light result comes from the missing answer and
        // not from a missing portal.
        QCOMPARE(portal.reads, 1);
        // The lower limit sits 50 ms under the 300 ms bound to allow for timer inaccuracy, and
        // shows that start() really waited for the answer.
        QVERIFY2(timer.elapsed() >= 250 && timer.elapsed() < 1500, qPrintable(QString::number(timer.elapsed())));
        // A portal that starts answering later still gets followed.
        portal.setColorScheme(1u);
        // The portal is still silent, which affects Read() only, so the new value can arrive by
        // the signal alone.
        QTRY_VERIFY(appearance.dark());
    }

    void unwrapsNestedVariants()
    {
        // Two layers, none and one layer must all give the same reading; an invalid variant counts
        // as light.
        QVERIFY(DesktopAppearance::darkFromValue(QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(1u))))));
        QVERIFY(DesktopAppearance::darkFromValue(QVariant(1u)));
        QVERIFY(!DesktopAppearance::darkFromValue(QVariant::fromValue(QDBusVariant(2u))));
        QVERIFY(!DesktopAppearance::darkFromValue(QVariant()));
    }

    void systemModeFollowsThePortal()
    {
        FakePortal portal;
        portal.colorScheme = 2u;
        QVERIFY(portal.registerOn(connection()));
        auto *appearance = new DesktopAppearance(connection());
        testsupport::waitFor(appearance->start(1s));
        ThemeNotifier notifier(ThemeSettings{.themeMode = ThemeMode::system}, SystemColors{}, appearance);
        // The portal says 2, so system mode begins with the light theme, which is theme();
        // darkTheme() is its counterpart.
        QCOMPARE(notifier.current(), notifier.theme());
        QSignalSpy current(&notifier, &ThemeNotifier::currentChanged);
        portal.setColorScheme(1u);
        QTRY_COMPARE(notifier.current(), notifier.darkTheme());
        QVERIFY(notifier.systemDark());
        QCOMPARE(current.size(), 1);
        // A fixed mode ignores the desktop.
        notifier.update({.themeMode = ThemeMode::light});
        // The desktop still prefers dark here, so the light theme can only come from the fixed
        // mode.
        QCOMPARE(notifier.current(), notifier.theme());
        portal.setColorScheme(2u);
        // systemDark() keeps following the portal in a fixed mode. Waiting for it ensures the
        // signal has been handled before the theme is compared again.
        QTRY_VERIFY(!notifier.systemDark());
        QCOMPARE(notifier.current(), notifier.theme());
    }

    // Last: the process-wide instance is made once.
    void processInstancePublishesItsTheme()
    {
        FakePortal portal;
        portal.colorScheme = 1u;
        QVERIFY(portal.registerOn(connection()));
        ThemeServices services;
        // Hands the process-wide instance the private bus, where the fake portal answers.
        services.bus = connection();
        // Must be set before the call that logs the warning; Qt Test also fails the test if the
        // message never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("THEME_MATERIAL_STANDARD 7 is not a design generation"));
        testsupport::waitFor(ThemeNotifier::ensureInitialized(
            ThemeSettings{.materialStandard = 7, .themeMode = ThemeMode::system}, services));
        ThemeNotifier *notifier = ThemeNotifier::instance();
        QVERIFY(notifier);
        // The unsupported 7 given above is replaced by 2.
        QCOMPARE(notifier->materialStandard(), 2);
        QCOMPARE(notifier->current(), notifier->darkTheme());
        QCOMPARE(Layouts::instance().theme(), notifier->darkTheme());
        portal.setColorScheme(2u);
        // Layouts holds the current theme as well, so a change on the desktop has to reach it
        // through the notifier.
        QTRY_COMPARE(Layouts::instance().theme(), notifier->theme());
        // A second call changes nothing.
        testsupport::waitFor(ThemeNotifier::ensureInitialized(ThemeSettings{.themeMode = ThemeMode::dark}, services));
        QCOMPARE(ThemeNotifier::instance(), notifier);
        // The second call asked for dark, yet the mode of the first call stays.
        QCOMPARE(notifier->themeMode(), ThemeMode::system);
        // QML gets the same object as C++ callers; neither engine argument is needed for that.
        QCOMPARE(ThemeNotifier::create(nullptr, nullptr), notifier);
    }
};

QTEST_MAIN(DesktopAppearanceTest)
#include "tst_desktop_appearance.moc"
