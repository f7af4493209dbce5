// Pixels of the lyrics view on a real X server (Xvfb): the current line
// sharp, its neighbours blurred and dimmed. The picture is saved as PNG
// under the build folder. And what the blur costs as the lines change: the
// same few shader programs and a bounded number of effects, however many
// lines have passed.

#include "layouts/src/utils/layouts.h"
#include "layouts/src/widgets/lyrics_view.h"
#include "layouts/tests/test_themes.h"

#include <QDir>
#include <QQuickItem>
#include <QSet>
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

// The shader effects and effect sources under an item, and the largest
// share of its box's pixels that an effect source's picture holds (a
// picture without a size of its own holds them all).
void collectEffects(QQuickItem *item, QSet<QString> &shaders, int &effects, int &sources, double &mostShare)
{
    if (item->inherits("QQuickShaderEffect")) {
        ++effects;
        shaders.insert(item->property("fragmentShader").toUrl().toString());
    } else if (item->inherits("QQuickShaderEffectSource")) {
        ++sources;
        const QSize texture = item->property("textureSize").toSize();
        const double box = item->width() * item->height();
        if (box > 0)
            mostShare = std::max(mostShare, texture.isEmpty() ? 1.0 : double(texture.width()) * texture.height() / box);
    }
    for (QQuickItem *child : item->childItems())
        collectEffects(child, shaders, effects, sources, mostShare);
}

// The shader effects under an item that are drawn wholly outside `view`.
int drawnOutside(QQuickItem *item, QQuickItem *view)
{
    int outside = 0;
    if (item->inherits("QQuickShaderEffect") && item->isVisible()
        && !item->mapRectToItem(view, QRectF(0, 0, item->width(), item->height())).intersects(view->boundingRect()))
        ++outside;
    for (QQuickItem *child : item->childItems())
        outside += drawnOutside(child, view);
    return outside;
}

// The lyrics view of a test page shown in view, once its lines are laid
// out; null when the page, the view or its layout does not come.
QQuickItem *shownLyrics(QQuickView &view, const QString &page)
{
    view.setSource(QUrl::fromLocalFile(qEnvironmentVariable("SONARELL_SOURCE_DIR") + "/layouts/tests/pixels/" + page));
    if (view.status() != QQuickView::Ready)
        return nullptr;
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        return nullptr;
    auto *lyrics = view.rootObject()->findChild<QQuickItem *>("lyrics");
    auto *layout = lyrics ? lyrics->property("layout").value<LyricsLayout *>() : nullptr;
    if (!layout || !QTest::qWaitFor([layout] { return layout->ready(); }))
        return nullptr;
    return lyrics;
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
        QQuickItem *lyrics = shownLyrics(view, QStringLiteral("LyricsPage.qml"));
        QVERIFY(lyrics);
        auto *layout = lyrics->property("layout").value<LyricsLayout *>();
        // The blurs are made a few a frame.
        QTRY_VERIFY(!lyrics->property("blursWaiting").toBool());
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

    // The first showing makes the blurs of the dimmed lines a few a frame:
    // each is three pictures drawn in the frame that first shows it, and
    // twenty made at once made one frame that stood the window still for a
    // good part of a second. Counted at each frame, before it is drawn.
    void blursAreMadeAFewAFrame()
    {
        if (QGuiApplication::platformName() != u"xcb")
            QSKIP("shader effects draw on an X server (xvfb-run, QT_QPA_PLATFORM=xcb)");
        TestThemes themes;
        themes.use({{"dark", true}});
        QQuickView view;
        int made = 0;
        int mostInAFrame = 0;
        QObject::connect(&view, &QQuickWindow::afterAnimating, &view, [&] {
            QQuickItem *lyrics = view.rootObject() ? view.rootObject()->findChild<QQuickItem *>("lyrics") : nullptr;
            if (!lyrics)
                return;
            QSet<QString> shaders;
            int effects = 0;
            int sources = 0;
            double share = 0;
            collectEffects(lyrics, shaders, effects, sources, share);
            mostInAFrame = std::max(mostInAFrame, sources - made);
            made = sources;
        });
        QQuickItem *lyrics = shownLyrics(view, QStringLiteral("LyricsPage.qml"));
        QVERIFY(lyrics);
        QVERIFY(lyrics->property("blurAvailable").toBool());
        // Lines 5 to 25 but the current 15 show blurred: three pictures
        // each (the line, each pass), two lines' at most in a frame.
        QTRY_COMPARE(made, 3 * 20);
        qInfo() << "at most" << mostInAFrame << "pictures made in a frame";
        QVERIFY2(mostInAFrame <= 3 * 2, qPrintable(QString::number(mostInAFrame)));
    }

    // Forty lines pass, each change cross-fading the emphasis and so the
    // blur of twenty lines: every frame the effects use the same shader
    // programs (a deviation is a value of the shader, never a new program
    // built and kept while the program runs), there are never more
    // effects than the lines near the current one need, and their pictures
    // have half the pixels of a line across and down (a change of line
    // redraws the blur of twenty lines in one frame: at full size that
    // frame stood still for a good part of a second), and only the lines
    // that reach into the view are blurred.
    void blurStaysBoundedAsLinesChange()
    {
        if (QGuiApplication::platformName() != u"xcb")
            QSKIP("shader effects draw on an X server (xvfb-run, QT_QPA_PLATFORM=xcb)");
        TestThemes themes;
        themes.use({{"dark", true}});
        QQuickView view;
        QQuickItem *lyrics = shownLyrics(view, QStringLiteral("LyricsStepsPage.qml"));
        QVERIFY(lyrics);
        QVERIFY(lyrics->property("blurAvailable").toBool());

        QSet<QString> shaders;
        int mostEffects = 0;
        int mostSources = 0;
        double mostShare = 0;
        int mostOutside = 0;
        int frames = 0;
        QObject::connect(&view, &QQuickWindow::afterAnimating, lyrics, [&] {
            int effects = 0;
            int sources = 0;
            collectEffects(lyrics, shaders, effects, sources, mostShare);
            mostOutside = std::max(mostOutside, drawnOutside(lyrics, lyrics));
            mostEffects = std::max(mostEffects, effects);
            mostSources = std::max(mostSources, sources);
            ++frames;
        });
        qsizetype shadersAfterTen = -1;
        for (int index = 1; index <= 40; ++index) {
            lyrics->setProperty("index", index);
            // The cross-fade runs over several frames, then settles.
            auto *repeater = lyrics->property("repeater").value<QQuickItem *>();
            QVERIFY(repeater);
            const auto line = [&](int i) {
                QQuickItem *item = nullptr;
                QMetaObject::invokeMethod(repeater, "itemAt", Q_RETURN_ARG(QQuickItem *, item),
                                          Q_ARG(int, i - lyrics->property("windowFirst").toInt()));
                return item;
            };
            QVERIFY(line(index) && line(index - 1));
            QTRY_COMPARE(line(index)->property("t").toReal(), 1.0);
            QTRY_COMPARE(line(index - 1)->property("t").toReal(), 0.0);
            if (index == 10)
                shadersAfterTen = shaders.size();
        }
        qInfo() << frames << "frames;" << shaders.size() << "shader programs;" << mostEffects << "effects and"
                << mostSources << "effect sources at most; a picture holds at most" << mostShare
                << "of its box's pixels;" << mostOutside << "blurs drawn outside the view at most";
        QVERIFY(frames >= 40);
        // Programs: as many after forty lines as after ten, and few.
        QCOMPARE(shaders.size(), shadersAfterTen);
        QVERIFY2(shaders.size() <= 2, qPrintable(QStringList(shaders.values()).join(QLatin1Char(' '))));
        // Blurs for twenty-one lines at most (ten each side of the current
        // one, and the current one's kept for when it moves on), two passes
        // and three pictures (the line, each pass) each.
        QVERIFY2(mostEffects > 0 && mostEffects <= 2 * 21, qPrintable(QString::number(mostEffects)));
        QVERIFY2(mostSources > 0 && mostSources <= 3 * 21, qPrintable(QString::number(mostSources)));
        // A quarter of the pixels, and a little for the rounding up.
        QVERIFY2(mostShare > 0 && mostShare <= 0.3, qPrintable(QString::number(mostShare)));
        QCOMPARE(mostOutside, 0);
    }
};

QTEST_MAIN(LyricsViewPixelsTest)
#include "tst_lyrics_view_pixels.moc"
