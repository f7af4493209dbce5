// Pixels of the themed controls on a real X server (Xvfb), light and dark.
// The pictures are saved as PNG files under the build folder.

#include "layouts/src/utils/layouts.h"
#include "layouts/tests/test_themes.h"

#include <QDir>
#include <QFontDatabase>
#include <QQuickItem>
#include <QQuickView>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(Sonarell_LayoutsPlugin)

namespace {

QRect rectOf(QQuickItem *item)
{
    const QPointF topLeft = item->mapToScene(QPointF(0, 0));
    return QRect(qRound(topLeft.x()), qRound(topLeft.y()), qRound(item->width()), qRound(item->height()));
}

int lightness(QRgb pixel)
{
    return (qRed(pixel) + qGreen(pixel) + qBlue(pixel)) / 3;
}

QString describe(QRgb pixel)
{
    return QStringLiteral("#%1").arg(pixel, 8, 16, QLatin1Char('0'));
}

} // namespace

class LayoutsPixelsTest : public QObject
{
    Q_OBJECT

private:
    QQuickView m_view;
    TestThemes m_themes;

    QImage grab(const QString &name)
    {
        // Let the new theme reach the screen.
        QTest::qWait(100);
        QImage image = m_view.grabWindow();
        QDir().mkpath(qEnvironmentVariable("SONARELL_BINARY_DIR") + "/screenshots");
        image.save(qEnvironmentVariable("SONARELL_BINARY_DIR") + "/screenshots/" + name + ".png");
        return image;
    }
    QQuickItem *item(const char *name) { return m_view.rootObject()->findChild<QQuickItem *>(name); }

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != u"xcb")
            QSKIP("pixel checks run on an X server (xvfb-run, QT_QPA_PLATFORM=xcb)");
        QFontDatabase::addApplicationFont("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");
        m_view.setSource(QUrl::fromLocalFile(qEnvironmentVariable("SONARELL_SOURCE_DIR") + "/layouts/tests/pixels/Gallery.qml"));
        QVERIFY2(m_view.status() == QQuickView::Ready, qPrintable(QString::number(m_view.errors().size())));
        m_view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_view));
    }

    void gallery_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void gallery()
    {
        QFETCH(bool, dark);
        m_themes.use({{"dark", dark}});
        const QImage image = grab(dark ? "gallery-dark" : "gallery-light");
        QCOMPARE(image.size(), QSize(800, 600));

        // Page and bar.
        const QRgb page = image.pixel(500, 560);
        QCOMPARE(describe(page), describe(dark ? 0xFF000000 : 0xFFFFFFFF));
        QCOMPARE(describe(image.pixel(300, 10)), describe(dark ? 0xFF272727 : 0xFFFFFFFF));

        // The shadow band below the 64-high surface: darkest at its top, gone
        // by its end (on a black page there is nothing darker to show).
        const QRgb underBar = image.pixel(300, 64);
        if (!dark) {
            QVERIFY2(lightness(underBar) < lightness(page) - 20, qPrintable(describe(underBar)));
            QVERIFY(lightness(image.pixel(300, 66)) > lightness(underBar));
        }
        QCOMPARE(describe(image.pixel(300, 72)), describe(page));

        // 4-pixel corners: the corner pixel shows the page, the pixel 4 in
        // shows the surface.
        const QRect button = rectOf(item("elevatedButton"));
        const QRgb primary = Layouts::instance().theme()->colorScheme().primary.rgba();
        QCOMPARE(describe(image.pixel(button.left() + 4, button.top() + 4)), describe(primary));
        QVERIFY2(image.pixel(button.topLeft()) != primary, qPrintable(describe(image.pixel(button.topLeft()))));
        QCOMPARE(describe(image.pixel(button.left() + 4, button.center().y())), describe(primary));

        const QRect card = rectOf(item("card"));
        const QRgb cardColour = dark ? 0xFF222222 : 0xFFFFFFFF;
        QCOMPARE(describe(image.pixel(card.left() + 4, card.top() + 4)), describe(cardColour));
        QCOMPARE(describe(image.pixel(card.center())), describe(cardColour));
        if (!dark) {
            // The card's shadow darkens the page just below it.
            const QRgb belowCard = image.pixel(card.center().x(), card.bottom() + 2);
            QVERIFY2(lightness(belowCard) < lightness(page), qPrintable(describe(belowCard)));
        }
        // Rounded: the very corner is not the card's colour, 4 pixels in it is.
        QVERIFY2(image.pixel(card.topLeft()) != cardColour, qPrintable(describe(image.pixel(card.topLeft()))));
        QVERIFY2(image.pixel(card.left(), card.bottom()) != cardColour, qPrintable(describe(image.pixel(card.left(), card.bottom()))));
        QCOMPARE(describe(image.pixel(card.left() + 4, card.bottom() - 4)), describe(cardColour));

        // The underline of the filled field, 1.8 thick at its bottom.
        const QRect field = rectOf(item("field"));
        const QRgb line = image.pixel(field.center().x(), field.bottom());
        QVERIFY2(lightness(line) != lightness(page), qPrintable(describe(line)));

        // The scroll bar: 8 wide at the list's right edge, a 96-high thumb at the top.
        const QRect list = rectOf(item("list"));
        const QRgb thumb = image.pixel(list.right() - 3, list.top() + 50);
        const QRgb track = image.pixel(list.right() - 3, list.top() + 200);
        QVERIFY2(thumb != track, qPrintable(describe(thumb) + " " + describe(track)));
        QCOMPARE(describe(image.pixel(list.right() - 3, list.top() + 90)), describe(thumb));
        QCOMPARE(describe(image.pixel(list.right() - 3, list.top() + 100)), describe(track));
        QCOMPARE(describe(image.pixel(list.right() - 9, list.top() + 50)), describe(page));
    }

    // The same page in Material 3: flat tinted surfaces, 16-pixel card
    // corners, stadium buttons, a field filled with the highest container.
    void galleryMaterial3_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void galleryMaterial3()
    {
        QFETCH(bool, dark);
        m_themes.use({{"dark", dark}, {"material3", true}});
        const QImage image = grab(dark ? "gallery-material3-dark" : "gallery-material3-light");
        const Theme *theme = Layouts::instance().theme();
        QCOMPARE(theme->materialStandard(), 3);
        const ColorScheme scheme = theme->colorScheme();
        QCOMPARE(describe(scheme.primary.rgba()), describe(dark ? 0xFFCFBCFF : 0xFF6750A4));

        // Page and bar: the surface, and no shadow under the flat bar.
        const QRgb page = image.pixel(500, 560);
        QCOMPARE(describe(page), describe(scheme.surface.rgba()));
        QCOMPARE(describe(image.pixel(300, 10)), describe(scheme.surface.rgba()));
        QCOMPARE(describe(image.pixel(300, 65)), describe(page));

        // The card: the surface mixed 5 % towards the tint, 16-pixel corners, no shadow.
        const QRect card = rectOf(item("card"));
        const QRgb cardColour = theme->card().color.rgba();
        QVERIFY(cardColour != page);
        QCOMPARE(describe(image.pixel(card.center())), describe(cardColour));
        QCOMPARE(describe(image.pixel(card.left() + 8, card.top() + 8)), describe(cardColour));
        QCOMPARE(describe(image.pixel(card.left() + 2, card.top() + 2)), describe(page));
        QCOMPARE(describe(image.pixel(card.center().x(), card.bottom() + 2)), describe(page));

        // The elevated button: a stadium, its ends round (radius 20).
        const QRect button = rectOf(item("elevatedButton"));
        QCOMPARE(button.height(), 40);
        const QRgb buttonColour = theme->elevatedButton().backgroundColor.rgba();
        QCOMPARE(describe(image.pixel(button.center().x(), button.top() + 4)), describe(buttonColour));
        QVERIFY2(image.pixel(button.left() + 3, button.top() + 3) != buttonColour,
                 qPrintable(describe(image.pixel(button.left() + 3, button.top() + 3))));

        // The field, filled with the highest surface container, underlined.
        const QRect field = rectOf(item("field"));
        QCOMPARE(describe(image.pixel(field.center().x(), field.top() + 8)),
                 describe(scheme.surfaceContainerHighest.rgba()));
        QCOMPARE(describe(image.pixel(field.center().x(), field.bottom())), describe(scheme.onSurfaceVariant.rgba()));
    }

    // The mobile layout in a phone-sized window: the large collapsing bar.
    void mobileSliverPage_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void mobileSliverPage()
    {
        QFETCH(bool, dark);
        m_themes.use({{"dark", dark}, {"mobile", true}});
        m_view.setSource(QUrl::fromLocalFile(qEnvironmentVariable("SONARELL_SOURCE_DIR") + "/layouts/tests/pixels/SliverPage.qml"));
        QVERIFY(m_view.status() == QQuickView::Ready);
        m_view.resize(412, 800);
        const QImage expanded = grab(dark ? "mobile-sliver-dark" : "mobile-sliver-light");
        // Off the desktop the dark bar is 0xFF202020.
        const QRgb bar = dark ? 0xFF202020 : 0xFFFFFFFF;
        const QRgb page = dark ? 0xFF000000 : 0xFFFFFFFF;
        // The expanded bar is 152 high, the sections start below it.
        QCOMPARE(describe(expanded.pixel(300, 150)), describe(bar));
        QCOMPARE(describe(expanded.pixel(300, 160)), describe(page));
        if (dark)
            QVERIFY(expanded.pixel(300, 151) != expanded.pixel(300, 153));

        // Collapsed to its 64-high toolbar.
        auto *flickable = m_view.rootObject()->property("flickable").value<QQuickItem *>();
        flickable->setProperty("contentY", 300);
        QTest::qWait(700); // the collapsed title fades in over 500 ms
        const QImage collapsed = grab(dark ? "mobile-sliver-dark-collapsed" : "mobile-sliver-light-collapsed");
        QCOMPARE(describe(collapsed.pixel(300, 60)), describe(bar));
        if (dark)
            QCOMPARE(describe(collapsed.pixel(300, 70)), describe(page));
        m_view.setSource(QUrl::fromLocalFile(qEnvironmentVariable("SONARELL_SOURCE_DIR") + "/layouts/tests/pixels/Gallery.qml"));
        m_view.resize(800, 600);
    }
};

QTEST_MAIN(LayoutsPixelsTest)
#include "tst_layouts_pixels.moc"
