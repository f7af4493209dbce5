// Pictures of the window on a real X server: the splash view (the product's
// colour with the logo in the middle) and the error view (dark, the error's
// text as written). Saved as PNG files in the build folder's "screenshots".

#include "app/ui/router/router.h"
#include "app/ui/sonarell/app_view.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Sonarell_UiPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LayoutsPlugin)

namespace {

QString screenshotPath(const QString &name)
{
    const QString folder = qEnvironmentVariable("SONARELL_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return folder + u'/' + name;
}

bool near(QRgb a, QRgb b, int tolerance = 6)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance
        && qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

} // namespace

class UiScreenshotTest : public QObject
{
    Q_OBJECT

    QQmlApplicationEngine m_engine;
    QQuickWindow *m_window = nullptr;

    QImage grab(const QString &name)
    {
        QTest::qWait(300); // a few frames for images and fonts
        QImage image = m_window->grabWindow();
        image.save(screenshotPath(name));
        return image;
    }

private slots:
    void initTestCase()
    {
        m_engine.load(QUrl(QStringLiteral("qrc:/qt-project.org/imports/Sonarell/Ui/sonarell/Main.qml")));
        QCOMPARE(m_engine.rootObjects().size(), 1);
        m_window = qobject_cast<QQuickWindow *>(m_engine.rootObjects().first());
        QVERIFY(m_window);
        m_window->resize(1024, 600);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    void splash()
    {
        AppView::instance().showSplash();
        const QImage image = grab(QStringLiteral("splash.png"));
        QCOMPARE(image.size() / image.devicePixelRatio(), QSize(1024, 600));
        const qreal ratio = image.devicePixelRatio();
        // The surface in the product's colour, corners included.
        QVERIFY(near(image.pixel(5, 5), qRgb(0x62, 0x00, 0xea)));
        QVERIFY(near(image.pixel(image.width() - 5, image.height() - 5), qRgb(0x62, 0x00, 0xea)));
        // The logo, 196 wide, in the middle: its white ring left and right of
        // the centre, nothing of it 110 px away.
        const int cx = image.width() / 2, cy = image.height() / 2;
        QVERIFY(near(image.pixel(cx - int(81 * ratio), cy), qRgb(255, 255, 255), 40));
        QVERIFY(near(image.pixel(cx + int(81 * ratio), cy), qRgb(255, 255, 255), 40));
        QVERIFY(near(image.pixel(cx - int(110 * ratio), cy), qRgb(0x62, 0x00, 0xea)));
    }

    // The root view in the default light theme: the library's first tab.
    void rootView()
    {
        Router::instance().go(QStringLiteral("/media-library/albums"));
        AppView::instance().showRoot();
        const QImage image = grab(QStringLiteral("root-view.png"));
        auto *root = m_window->findChild<QObject *>(QStringLiteral("sonarellRoot"));
        QVERIFY(root);
        // A light page; the placeholder's title in dark text in the middle.
        QVERIFY(qGray(image.pixel(5, image.height() - 5)) > 230);
        int dark = 0;
        for (int y = image.height() / 2 - 60; y < image.height() / 2 + 20; ++y) {
            for (int x = image.width() / 2 - 200; x < image.width() / 2 + 200; ++x)
                dark += qGray(image.pixel(x, y)) < 100;
        }
        QVERIFY2(dark > 50, qPrintable(QString::number(dark)));
    }

    void errorView()
    {
        AppView::instance().showError(QStringLiteral("std::runtime_error: <b>no library</b> & <i>more</i>"),
                                      QStringLiteral("Start-up step \"library\"\n#0 ./sonarell(main+0x20) [0x1234]"));
        const QImage image = grab(QStringLiteral("error-view.png"));
        const qreal ratio = image.devicePixelRatio();
        // Dark page, a lighter bar on top.
        QVERIFY(near(image.pixel(image.width() - 5, image.height() - 5), qRgb(0x12, 0x12, 0x12)));
        QVERIFY(near(image.pixel(image.width() - 5, int(30 * ratio)), qRgb(0x27, 0x27, 0x27), 10));
        // Some light text below the bar.
        int light = 0;
        for (int y = int(64 * ratio); y < int(300 * ratio); ++y) {
            for (int x = 0; x < int(600 * ratio); ++x)
                light += qGray(image.pixel(x, y)) > 160;
        }
        QVERIFY2(light > 200, qPrintable(QString::number(light)));
        auto *text = m_window->findChild<QObject *>(QStringLiteral("exceptionText"));
        QVERIFY(text);
        QCOMPARE(text->property("text").toString(), QStringLiteral("std::runtime_error: <b>no library</b> & <i>more</i>"));
    }
};

int main(int argc, char **argv)
{
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QGuiApplication app(argc, argv);
    UiScreenshotTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "ui_screenshot_test.moc"
