// Draws the sliders, a sub-header, list items and the music bars on a real X
// server, saves the picture to the build folder and checks a few pixels.

#include "app/localization/localization.h"
#include "app/utils/window/tests/test_helpers.h"
#include "testing/wait_for.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include <memory>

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

    // A right click on a playlist row, as the X server delivers it, asks
    // for the row's menu and does not open the playlist; a left click opens
    // it.
    void playlistRowRightClick()
    {
        const auto theme = makeTheme(0, 2);
        Layouts::instance().setTheme(theme.get());
        QQuickView view;
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        QQmlComponent component(view.engine());
        component.setData(R"(
import QtQuick
import Sonarell.Utils
Item {
    property int opened: 0
    property int menus: 0
    PlaylistItem {
        objectName: "row"
        width: parent.width
        title: "Clicked"
        subtitle: "2 tracks"
        loaded: true
        onOpenRequested: parent.opened++
        onMenuRequested: parent.menus++
    }
}
)", QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto *root = qobject_cast<QQuickItem *>(object.get());
        root->setParentItem(view.contentItem());
        root->setSize(QSizeF(400, 200));
        view.resize(400, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        auto *row = root->findChild<QQuickItem *>(QStringLiteral("row"));
        QVERIFY(row);
        const QPoint centre = row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint();
        const QPoint global = view.mapToGlobal(centre);
        // The pointer moves there and the button goes down and up through
        // the X server's test input, as a mouse does.
        const auto xdotool = [](const QStringList &arguments) {
            QProcess process;
            process.start(QStringLiteral("xdotool"), arguments);
            return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit
                   && process.exitCode() == 0;
        };
        QVERIFY2(xdotool({QStringLiteral("mousemove"), QString::number(global.x() - 5), QString::number(global.y())}),
                 "xdotool is needed");
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())}));
        QTRY_VERIFY(row->property("hovered").toBool());
        QVERIFY(xdotool({QStringLiteral("click"), QStringLiteral("3")}));
        QTRY_COMPARE(root->property("menus").toInt(), 1);
        // Anything the click would still do has been done once the window
        // has drawn a frame after it.
        QSignalSpy frames(&view, &QQuickWindow::frameSwapped);
        view.update();
        QTRY_VERIFY(frames.count() > 0);
        QCoreApplication::processEvents();
        QCOMPARE(root->property("opened").toInt(), 0);
        QVERIFY(xdotool({QStringLiteral("click"), QStringLiteral("1")}));
        QTRY_COMPARE(root->property("opened").toInt(), 1);
        QCOMPARE(root->property("menus").toInt(), 1);
    }
};

QTEST_MAIN(UtilsScreenshot)
#include "tst_utils_screenshot.moc"
