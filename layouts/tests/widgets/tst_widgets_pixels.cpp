// Pictures of the sectioned grid and the item menu under a real X server,
// saved into the build folder, with pixel checks of what they must show.

#include "layouts/tests/widgets/widget_test_host.h"

#include <QDir>
#include <QFontDatabase>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(Sonarell_LayoutsPlugin)

class WidgetsPixelsTest : public QObject
{
    Q_OBJECT

private:
    WidgetTestHost m_host;

    std::unique_ptr<QQuickView> show(const QString &file)
    {
        auto view = std::make_unique<QQuickView>();
        view->setSource(QUrl::fromLocalFile(QString::fromLocal8Bit(qgetenv("SONARELL_SOURCE_DIR"))
                                            + "/layouts/tests/widgets/pixels/" + file));
        if (view->status() != QQuickView::Ready) {
            for (const auto &error : view->errors())
                qWarning() << error;
            return nullptr;
        }
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get()))
            return nullptr;
        return view;
    }

    QImage grab(QQuickView &view, const QString &name)
    {
        QTest::qWait(50);
        const QImage image = view.grabWindow();
        const QString dir = QString::fromLocal8Bit(qgetenv("SONARELL_BINARY_DIR")) + "/screenshots";
        QDir().mkpath(dir);
        image.save(dir + "/" + name + ".png");
        return image;
    }

    static bool isBackground(const QImage &image, int x, int y)
    {
        return image.pixelColor(x, y) == image.pixelColor(2, image.height() - 2);
    }

private slots:
    void initTestCase()
    {
        QFontDatabase::addApplicationFont(
            QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"));
        m_host.useTheme({});
    }

    // 1000 wide: trunc((1000 - 8) / 208) = 4 tiles, rows 840 wide inside
    // 992, leaving 160 spare: all at the end (start) or 80 on each side.
    void alignment_data()
    {
        QTest::addColumn<int>("alignment");
        QTest::addColumn<int>("firstTile");
        QTest::newRow("start") << 0 << 8;
        QTest::newRow("center") << 1 << 88;
    }
    void alignment()
    {
        QFETCH(int, alignment);
        QFETCH(int, firstTile);
        auto view = show("SectionedGrid.qml");
        QVERIFY(view);
        view->rootObject()->setProperty("alignment", alignment);
        auto *grid = view->rootObject()->findChild<QQuickItem *>("grid");
        QVERIFY(grid);
        // Far into the list, inside a section's rows.
        grid->setProperty("contentY", 2000000.0 + 123);
        const QImage image = grab(*view, QStringLiteral("sectioned-grid-%1").arg(QTest::currentDataTag()));
        const int y = 300;
        // Scan a row of pixels for the tile edges.
        int first = -1;
        int last = -1;
        for (int x = 0; x < image.width() - 24; ++x) {
            if (!isBackground(image, x, y)) {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        QVERIFY2(first >= 0, "no tiles drawn");
        QVERIFY2(qAbs(first - firstTile) <= 1, qPrintable(QString("first tile at %1").arg(first)));
        QVERIFY2(qAbs(last + 1 - (firstTile + 3 * 208 + 200)) <= 1, qPrintable(QString("last tile ends at %1").arg(last)));
        // The live delegates stay within three screens.
        QVERIFY(grid->property("liveCount").toInt() <= 3 * 4 * 4);
    }

    // The mobile layout: the draggable thumb, and while it is dragged the
    // label of the item at the offset beside it. A header is in view.
    void mobileScrollLabel()
    {
        m_host.useTheme({{"mobile", true}});
        auto view = show("SectionedGrid.qml");
        QVERIFY(view);
        auto *grid = view->rootObject()->findChild<QQuickItem *>("grid");
        auto *thumb = grid->findChild<QQuickItem *>("mobileScrollThumb");
        auto *label = grid->findChild<QQuickItem *>("mobileScrollLabel");
        QVERIFY(thumb && label);
        QVERIFY(thumb->isVisible());
        QVERIFY(!label->isVisible());
        const QPoint start = thumb->mapToScene(QPointF(thumb->width() / 4, thumb->height() / 2)).toPoint();
        QTest::mousePress(view.get(), Qt::LeftButton, {}, start);
        for (int dy = 10; dy <= 200; dy += 10)
            QTest::mouseMove(view.get(), start + QPoint(0, dy));
        QTRY_VERIFY(label->isVisible());
        const QString text = grid->property("currentLabel").toString();
        QVERIFY2(!text.isEmpty(), "no label");
        // Show a header: the offset of a section's first row, less a little.
        const qreal y = grid->property("contentY").toReal();
        QVERIFY(y > 0);
        const QImage image = grab(*view, QStringLiteral("sectioned-grid-mobile-label"));
        QTest::mouseRelease(view.get(), Qt::LeftButton, {}, start + QPoint(0, 200));
        QTRY_VERIFY(!label->isVisible());
        // The label's bubble stands out from the page: its edge is drawn.
        const QPoint edge = label->mapToScene(QPointF(-1, label->height() / 2)).toPoint();
        QVERIFY(image.pixelColor(edge) != image.pixelColor(edge + QPoint(-6, 0)));
        QCOMPARE(text, grid->property("currentLabel").toString());
        m_host.useTheme({});
    }

    void headerAlignment()
    {
        auto view = show("SectionedGrid.qml");
        QVERIFY(view);
        view->rootObject()->setProperty("alignment", 1);
        auto *grid = view->rootObject()->findChild<QQuickItem *>("grid");
        QObject *layout = grid->property("layout").value<QObject *>();
        qreal offset = 0;
        QMetaObject::invokeMethod(layout, "headerOffset", Q_RETURN_ARG(qreal, offset), Q_ARG(int, 3));
        grid->setProperty("contentY", offset + 8 - 100);
        const QImage image = grab(*view, QStringLiteral("sectioned-grid-center-header"));
        // The header's text starts where the first tile does (x 88).
        int first = -1;
        for (int x = 0; x < 400 && first < 0; ++x) {
            for (int y = 100; y < 148; ++y) {
                if (image.pixelColor(x, y).lightness() < 128) {
                    first = x;
                    break;
                }
            }
        }
        QVERIFY2(first >= 88 && first <= 92, qPrintable(QString("header text at %1").arg(first)));
    }

    void menuAndTappableText()
    {
        auto view = show("MenuScene.qml");
        QVERIFY(view);
        QQuickItem *root = view->rootObject();
        QMetaObject::invokeMethod(root, "openMenu");
        QTest::qWait(100);
        auto *menu = root->property("menu").value<QObject *>();
        QVERIFY(menu);
        QTRY_VERIFY(menu->property("opened").toBool());
        // Hover the first artist: it alone is underlined.
        QTest::mouseMove(view.get(), QPoint(30, 32));
        QTRY_COMPARE(root->property("text").value<QObject *>()->property("hoveredIndex").toInt(), 0);
        const QImage image = grab(*view, QStringLiteral("item-menu"));
        // The menu ends 8 pixels inside the window's right and bottom edges:
        // its edge is drawn there and the margin beyond stays background.
        const QColor background = image.pixelColor(2, 398);
        const int w = int(menu->property("width").toReal());
        const int h = int(menu->property("height").toReal());
        const int left = 640 - 8 - w;
        const int topEdge = 400 - 8 - h;
        QVERIFY(image.pixelColor(left - 1, topEdge + h / 2) != background);
        QCOMPARE(image.pixelColor(left - 3, topEdge + h / 2), background);
        QVERIFY(image.pixelColor(left + w / 2, topEdge - 1) != background);
        QCOMPARE(image.pixelColor(640 - 3, topEdge + h / 2), background);
        // Only the hovered artist is underlined: a dark line under it and
        // none under the other artist.
        auto underlined = [&](int x0, int x1) {
            for (int y = 34; y < 46; ++y) {
                int dark = 0;
                for (int x = x0; x < x1; ++x)
                    dark += image.pixelColor(x, y).lightness() < 128;
                if (dark > (x1 - x0) * 0.9)
                    return true;
            }
            return false;
        };
        QVERIFY(underlined(18, 60));
        QVERIFY(!underlined(190, 280));
    }
};

QTEST_MAIN(WidgetsPixelsTest)
#include "tst_widgets_pixels.moc"
