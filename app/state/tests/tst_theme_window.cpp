// An application window themed by the theme state shows a sliver page light
// and dark, following the desktop portal (a fake one on a private bus). Runs
// on a real X server (Xvfb); the pictures are saved under the build folder.

#include "app/state/tests/fake_portal.h"
#include "app/state/tests/private_bus.h"
#include "app/state/theme_notifier.h"
#include "layouts/src/utils/layouts.h"
#include "testing/wait_for.h"

#include <QDir>
#include <QFontDatabase>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(Sonarell_LayoutsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_StatePlugin)

using namespace std::chrono_literals;

namespace {

QString describe(QRgb pixel)
{
    return QStringLiteral("#%1").arg(pixel, 8, 16, QLatin1Char('0'));
}

int lightness(QRgb pixel)
{
    return (qRed(pixel) + qGreen(pixel) + qBlue(pixel)) / 3;
}

} // namespace

class ThemeWindowTest : public QObject
{
    Q_OBJECT

private:
    PrivateBus m_bus;
    FakePortal m_portal;
    QQmlApplicationEngine m_engine;
    QQuickWindow *m_window = nullptr;

    QImage grab(const QString &name)
    {
        QTest::qWait(200); // the theme reaches the screen, the bar's animations end
        QImage image = m_window->grabWindow();
        QDir().mkpath(qEnvironmentVariable("SONARELL_BINARY_DIR") + "/screenshots");
        image.save(qEnvironmentVariable("SONARELL_BINARY_DIR") + "/screenshots/" + name + ".png");
        return image;
    }

    QQuickItem *page() { return m_window->findChild<QQuickItem *>("page"); }

    void scrollTo(qreal offset)
    {
        auto *flickable = page()->property("flickable").value<QQuickItem *>();
        flickable->setProperty("contentY", flickable->property("originY").toReal() + offset);
    }

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != u"xcb")
            QSKIP("pixel checks run on an X server (xvfb-run, QT_QPA_PLATFORM=xcb)");
        QVERIFY(m_bus.isRunning());
        QFontDatabase::addApplicationFont("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");
        m_portal.colorScheme = 2u;
        QVERIFY(m_portal.registerOn(m_bus.connect("portal")));
        ThemeServices services;
        services.bus = m_bus.connect("application");
        testsupport::waitFor(ThemeNotifier::ensureInitialized(ThemeSettings{.themeMode = ThemeMode::system}, services));

        m_engine.load(QUrl::fromLocalFile(qEnvironmentVariable("SONARELL_SOURCE_DIR")
                                          + "/app/state/tests/pixels/SliverPage.qml"));
        QCOMPARE(m_engine.rootObjects().size(), 1);
        m_window = qobject_cast<QQuickWindow *>(m_engine.rootObjects().constFirst());
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    void followsThePortal_data()
    {
        QTest::addColumn<uint>("scheme");
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << 2u << false;
        QTest::newRow("dark") << 1u << true;
        QTest::newRow("no preference") << 0u << false;
    }
    void followsThePortal()
    {
        QFETCH(uint, scheme);
        QFETCH(bool, dark);
        m_portal.setColorScheme(scheme);
        ThemeNotifier *notifier = ThemeNotifier::instance();
        QTRY_COMPARE(notifier->systemDark(), dark);
        // The window passes through the theme change before it shows the new
        // theme.
        QTRY_COMPARE(Layouts::instance().theme(), notifier->current());
        QCOMPARE(m_window->property("notifierTheme").value<Theme *>(), notifier->current());
        scrollTo(0);

        const QRgb background = dark ? 0xFF000000 : 0xFFFFFFFF;
        const QRgb bar = dark ? 0xFF272727 : 0xFFFFFFFF;
        // The bar's colour animates to the new theme: wait for it to settle.
        QTRY_COMPARE_WITH_TIMEOUT(describe(m_window->grabWindow().pixel(400, 8)), describe(bar), 5000);
        const QImage image = grab(QStringLiteral("sliver-page-%1").arg(QTest::currentDataTag()).replace(' ', '-'));
        QCOMPARE(describe(image.pixel(400, 580)), describe(background));
        QCOMPARE(describe(image.pixel(400, 8)), describe(bar));
        // Material 2: the large title lies on the bar's colour, and there is no
        // shadow while the large title is shown.
        QCOMPARE(describe(image.pixel(400, 64 + 4)), describe(bar));
        QCOMPARE(describe(image.pixel(400, 64 + 1)), describe(bar));

        // Scrolled past the large title, the bar rises: its shadow band shows
        // on the light page.
        scrollTo(200);
        // The title and the elevation animate: wait for them before reading
        // pixels.
        QTRY_COMPARE_WITH_TIMEOUT(page()->property("titleOpacity").toReal(), 1.0, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(page()->property("barElevation").toReal(), 4.0, 5000);
        const QImage scrolled = grab(QStringLiteral("sliver-page-%1-scrolled").arg(QTest::currentDataTag()).replace(' ', '-'));
        QCOMPARE(describe(scrolled.pixel(780, 8)), describe(bar));
        if (!dark)
            QVERIFY2(lightness(scrolled.pixel(780, 64)) < lightness(background) - 20, qPrintable(describe(scrolled.pixel(780, 64))));
        scrollTo(0);
    }

    // Material 3 chosen: the theme in force still follows the portal, and the
    // page shows the Material 3 surfaces.
    void materialThreeFollowsThePortal_data()
    {
        QTest::addColumn<uint>("scheme");
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << 2u << false;
        QTest::newRow("dark") << 1u << true;
    }
    void materialThreeFollowsThePortal()
    {
        QFETCH(uint, scheme);
        QFETCH(bool, dark);
        ThemeNotifier *notifier = ThemeNotifier::instance();
        notifier->update(ThemeSettingsChanges{.materialStandard = 3});
        m_portal.setColorScheme(scheme);
        QTRY_COMPARE(notifier->systemDark(), dark);
        QCOMPARE(notifier->current(), dark ? notifier->darkTheme() : notifier->theme());
        QCOMPARE(notifier->current()->materialStandard(), 3);
        QTRY_COMPARE(Layouts::instance().theme(), notifier->current());
        scrollTo(0);

        const ColorScheme &colors = dark ? ThemeNotifier::defaultDarkColorSchemeM3() : ThemeNotifier::defaultLightColorSchemeM3();
        // The bar leaves its scrolled-under tint with an animation, which a
        // loaded machine draws late: wait until the frame shows it ended.
        QTRY_COMPARE(describe(m_window->grabWindow().pixel(400, 8)), describe(colors.surface.rgba()));
        const QImage image = grab(QStringLiteral("sliver-page-material3-%1").arg(QTest::currentDataTag()));
        QCOMPARE(describe(image.pixel(400, 580)), describe(colors.surface.rgba()));
        QCOMPARE(describe(image.pixel(400, 8)), describe(colors.surface.rgba()));
        notifier->update(ThemeSettingsChanges{.materialStandard = 2});
        QCOMPARE(notifier->current()->materialStandard(), 2);
    }
};

QTEST_MAIN(ThemeWindowTest)
#include "tst_theme_window.moc"
