// Pixels of the lyrics view on a real X server (Xvfb): the current line
// sharp, its neighbours blurred and dimmed. The picture is saved as PNG
// under the build folder.

#include "layouts/src/utils/layouts.h"
#include "layouts/src/widgets/lyrics_view.h"
#include "layouts/tests/test_themes.h"

#include <QDir>
#include <QQuickItem>
#include <QQuickView>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(Sonarell_LayoutsPlugin)

namespace {

struct Ink
{
    int lit = 0;       // pixels clearly brighter than the background
    int sharpEdges = 0; // horizontal neighbours differing by more than 120
    int brightest = 0;
};

// The ink of a band of the picture.
Ink inkOf(const QImage &image, const QRect &band)
{
    Ink ink;
    const QRect area = band.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        int previous = -1;
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            const int value = (qRed(pixel) + qGreen(pixel) + qBlue(pixel)) / 3;
            if (value > 40)
                ++ink.lit;
            ink.brightest = std::max(ink.brightest, value);
            if (previous >= 0 && std::abs(value - previous) > 120)
                ++ink.sharpEdges;
            previous = value;
        }
    }
    return ink;
}

} // namespace

class LyricsViewPixelsTest : public QObject
{
    Q_OBJECT

private slots:
    void blurredNeighbourhood()
    {
        if (QGuiApplication::platformName() != u"xcb")
            QSKIP("pixel checks run on an X server (xvfb-run, QT_QPA_PLATFORM=xcb)");
        TestThemes themes;
        themes.use({{"dark", true}});
        QQuickView view;
        view.setSource(QUrl::fromLocalFile(qEnvironmentVariable("SONARELL_SOURCE_DIR") + "/layouts/tests/pixels/LyricsPage.qml"));
        QVERIFY(view.status() == QQuickView::Ready);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto *lyrics = view.rootObject()->findChild<QQuickItem *>("lyrics");
        QVERIFY(lyrics);
        auto *layout = lyrics->property("layout").value<LyricsLayout *>();
        QVERIFY(layout);
        QTRY_VERIFY(layout->ready());
        QTest::qWait(200);

        const QImage image = view.grabWindow();
        const QString folder = qEnvironmentVariable("SONARELL_BINARY_DIR") + "/screenshots";
        QDir().mkpath(folder);
        QVERIFY(image.save(folder + "/lyrics-view.png"));
        QCOMPARE(image.size(), QSize(960, 540));

        // Rows of the current line and its neighbours, from the layout: the
        // column's top pad sits at the view's top edge.
        const qreal scale = layout->scale();
        const qreal gap = 24 * scale;
        const int currentTop = 0;
        const int currentHeight = int(layout->focusedHeights().at(15));
        const QRect current(0, currentTop, 960, currentHeight);
        const QRect below(0, int(currentTop + currentHeight + gap), 960, int(layout->unfocusedHeights().at(16)));
        const Ink sharp = inkOf(image, current);
        const Ink blurred = inkOf(image, below);
        qInfo() << "current line: lit" << sharp.lit << "edges" << sharp.sharpEdges << "brightest" << sharp.brightest;
        qInfo() << "next line: lit" << blurred.lit << "edges" << blurred.sharpEdges << "brightest" << blurred.brightest;
        // The current line is drawn crisp and bright.
        QVERIFY(sharp.lit > 500);
        QVERIFY(sharp.brightest > 200);
        QVERIFY(sharp.sharpEdges > 100);
        // Its neighbour is drawn, but dim and without hard edges.
        QVERIFY(blurred.lit > 100);
        QVERIFY(blurred.brightest < 120);
        QVERIFY(blurred.sharpEdges == 0);
    }
};

QTEST_MAIN(LyricsViewPixelsTest)
#include "tst_lyrics_view_pixels.moc"
