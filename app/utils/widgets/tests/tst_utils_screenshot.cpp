// Draws the sliders, a sub-header, list items and the music bars on a real X
// server, saves the picture to the build folder and checks a few pixels.

#include "app/localization/localization.h"
#include "app/utils/window/tests/test_helpers.h"
#include "testing/wait_for.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(Sonarell_UtilsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LayoutsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_ShapesPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LocalizationPlugin)

class UtilsScreenshot : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"));
        testsupport::waitFor(Localization::instance().set(Localization::fallbackLanguage()));
    }

    void controls()
    {
        const auto theme = makeTheme(0, 2);
        Layouts::instance().setTheme(theme.get());
        QQuickView view;
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.setSource(QUrl::fromLocalFile(QStringLiteral(SCREENSHOT_QML)));
        QVERIFY2(view.status() == QQuickView::Ready, qPrintable(view.errors().isEmpty() ? QString() : view.errors().first().toString()));
        view.resize(480, 520);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTest::qWait(400);
        const QImage image = view.grabWindow();
        QVERIFY(!image.isNull());
        const QString folder = qEnvironmentVariable("SONARELL_BINARY_DIR", QDir::currentPath()) + "/screenshots";
        QDir().mkpath(folder);
        QVERIFY(image.save(folder + "/utils_controls.png"));

        QQuickItem *root = view.rootObject();
        const qreal ratio = image.width() / qreal(view.width());
        const QColor primary = theme->colorScheme().primary;
        auto pixelAt = [&](const char *name, qreal fx, qreal fy) {
            auto *item = root->findChild<QQuickItem *>(name);
            if (!item)
                return QColor();
            const QPointF at = item->mapToScene(QPointF(item->width() * fx, item->height() * fy));
            return image.pixelColor(int(at.x() * ratio), int(at.y() * ratio));
        };
        auto near = [](const QColor &a, const QColor &b) {
            return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40
                && std::abs(a.blue() - b.blue()) < 40;
        };
        // The volume slider at 150 of 0..100 shows a full active track.
        const QColor track = pixelAt("volume", 0.9, 0.5);
        QVERIFY2(near(track, primary), qPrintable(track.name()));
        // The music bars draw in the icon colour at their foot.
        const QColor bars = pixelAt("bars", 0.1, 0.98);
        QVERIFY2(bars != theme->scaffoldBackgroundColor() && bars.alpha() > 0, qPrintable(bars.name()));
    }
};

QTEST_MAIN(UtilsScreenshot)
#include "tst_utils_screenshot.moc"
