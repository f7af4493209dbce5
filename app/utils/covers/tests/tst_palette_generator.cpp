/*
 * Checks how a palette is drawn from image bytes: which colours survive, in what order they come,
 * how near ones merge and how many are kept. The colour tests build tiny one-row images with
 * encode() or hand-made swatches and compare results; the last three tests go through files on
 * disk and wait for the asynchronous load. Qt Test pairs a slot with the one of the same name plus
 * _data and runs it once for each row added there. The tests share no state.
 */
#include "app/utils/covers/palette_generator.h"

#include "testing/test_support.h"
#include "testing/wait_for.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using Pixels = QList<QList<int>>; // {r, g, b, a} each
using Colors = QList<QColor>;

namespace {

// The pixels form a single row, so the width is the pixel count. Each inner list must hold exactly
// four values, or the bytes after it shift into the wrong channels.
EncodedImage encode(const Pixels &pixels)
{
    EncodedImage image;
    image.width = int(pixels.size());
    image.height = 1;
    for (const QList<int> &p : pixels)
        for (int c : p)
            image.bytes.append(char(c));
    return image;
}

// Distinct accepted colours: saturated hues of mid lightness, 8 apart in blue.
Pixels distinctColors(int n)
{
    // Blue alone keeps the colours apart; green only cycles from 64 to 120. Both are multiples of
    // 8, so quantizing leaves them unchanged and a test can compare with its input. Blue is 248
    // for i = 19 and would pass 255 at i = 20, so n may be at most 20.
    Pixels pixels;
    for (int i = 0; i < n; ++i)
        pixels.append({0, 64 + 8 * (i % 8), 96 + 8 * i, 255});
    return pixels;
}

} // namespace

class TestPaletteGenerator : public QObject
{
    Q_OBJECT

private slots:
    void ordering_data()
    {
        QTest::addColumn<Pixels>("pixels");
        QTest::addColumn<Colors>("expected");

        // Alpha 0 leaves a pixel out whatever its colour, and an image without usable pixels gives
        // an empty palette.
        QTest::newRow("transparent") << Pixels{{10, 20, 200, 0}, {200, 20, 10, 0}} << Colors{};
        // Each channel drops to the multiple of 8 at or below it, so 255 becomes 248.
        QTest::newRow("one blue") << Pixels{{0, 0, 255, 255}, {0, 0, 255, 255}} << Colors{QColor(0, 0, 248)};
        QTest::newRow("black and white") << Pixels{{0, 0, 0, 255}, {255, 255, 255, 255}} << Colors{};
        // 0x07 and 0x00 are one colour (with the larger count): one swatch.
        QTest::newRow("0x07 merges with 0x00") << Pixels{{0x07, 0x07, 0xff, 255}, {0x00, 0x00, 0xff, 255}}
                                              << Colors{QColor(0, 0, 0xf8)};
        QTest::newRow("alpha 1 counts") << Pixels{{0, 0, 255, 1}} << Colors{QColor(0, 0, 248)};
        // Three mid greys (mean 150) and one red: the copy without greys has
        // one swatch, so the sorted list stays.
        QTest::newRow("greys and red")
            << Pixels{{150, 150, 150, 255}, {150, 150, 150, 255}, {144, 152, 152, 255}, {144, 152, 144, 255},
                      {200, 0, 0, 255}}
            << Colors{QColor(144, 144, 144), QColor(144, 152, 144), QColor(144, 152, 152), QColor(200, 0, 0)};
    }

    void ordering()
    {
        QFETCH(Pixels, pixels);
        QFETCH(Colors, expected);
        const PaletteGenerator palette = PaletteGenerator::fromByteData(encode(pixels));
        QCOMPARE(palette.colors(), expected);
    }

    void channelValue0x08IsAnotherColour()
    {
        // 0x07 drops to 0x00 but 0x08 is already the next step, so values one apart land in two
        // swatches.
        const auto swatches = PaletteGenerator::quantize(encode({{0x07, 0, 0xff, 255}, {0x08, 0, 0xff, 255}}));
        QCOMPARE(swatches.size(), 2);
        QCOMPARE(swatches[0].color, QColor(0, 0, 0xf8));
        QCOMPARE(swatches[1].color, QColor(0x08, 0, 0xf8));
    }

    void sixteenColoursKeepFirstAppearance()
    {
        const Pixels pixels = distinctColors(16);
        const auto swatches = PaletteGenerator::quantize(encode(pixels));
        QCOMPARE(swatches.size(), 16);
        for (int i = 0; i < 16; ++i) {
            QCOMPARE(swatches[i].color, QColor(pixels[i][0], pixels[i][1], pixels[i][2]));
            QCOMPARE(swatches[i].population, 1);
        }
    }

    void seventeenColoursAreCut()
    {
        Pixels pixels = distinctColors(17);
        pixels.append(pixels.first()); // population 2 for the first colour
        const auto swatches = PaletteGenerator::quantize(encode(pixels));
        QVERIFY(swatches.size() <= 16);
        QVERIFY(swatches.size() >= 2);
        int population = 0;
        for (const PaletteColor &s : swatches)
            population += s.population;
        // 17 colours and one repeated pixel make 18. The full sum shows that the cut merges pixels
        // into the swatches it keeps and drops none.
        QCOMPARE(population, 18);
    }

    void contrastGreyReplacesAlikeLast()
    {
        // Three non-grey swatches: first and last differ by less than 16.
        const QList<PaletteColor> swatches{
            {QColor(40, 40, 200), 10}, {QColor(160, 50, 50), 5}, {QColor(44, 44, 210), 3}};
        const PaletteGenerator palette = PaletteGenerator::fromColors(swatches);
        QCOMPARE(palette.swatches().size(), 3);
        const QColor first = palette.swatches().first().color;
        // The grey's level depends on the first colour: the dark (40, 40, 200) calls for 222, a
        // light one for 33. Its population is 0, as no pixel had it.
        const int level = PaletteGenerator::luminance(first) > 0.5 ? 33 : 222;
        QCOMPARE(palette.swatches().last(), (PaletteColor{QColor(level, level, level), 0}));
        // The two first are the sorted ones: darkest and least colourful first.
        QCOMPARE(palette.swatches()[0].color, QColor(40, 40, 200));
        QCOMPARE(palette.swatches()[1].color, QColor(160, 50, 50));
        QCOMPARE(level, 222);
    }

    void filter_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("white") << QColor(250, 250, 250) << false;
        QTest::newRow("black") << QColor(5, 5, 5) << false;
        // Close in hue to the vivid orange below (about 18 against 28 degrees) but far less
        // saturated (about 0.59 against 1), so the pair shows that hue alone does not refuse a
        // colour.
        QTest::newRow("skin") << QColor(220, 150, 120) << false;
        QTest::newRow("vivid orange") << QColor(255, 120, 0) << true;
        QTest::newRow("blue") << QColor(0, 0, 255) << true;
    }

    void filter()
    {
        QFETCH(QColor, color);
        QFETCH(bool, accepted);
        QCOMPARE(PaletteGenerator::avoidRedBlackWhitePaletteFilter(HslColor::fromColor(color)), accepted);
    }

    void swatchEqualityAndHash()
    {
        const PaletteColor a{QColor(1, 2, 3), 4};
        const PaletteColor b{QColor(1, 2, 3), 4};
        QCOMPARE(a, b);
        // Equal swatches must hash alike, or a QHash or QSet could not find them.
        QCOMPARE(qHash(a), qHash(b));
        QVERIFY(!(a == PaletteColor{QColor(1, 2, 3), 5}));
    }

    void decodesCoverScaled()
    {
        const QString path = testsupport::fixture(QStringLiteral("cover-source.jpg"));
        const QImage image = PaletteGenerator::decode(path);
        QCOMPARE(image.width(), PaletteGenerator::kDecodeWidth);
        // This format stores r, g, b, a in that byte order on every machine, the layout encode()
        // imitates.
        QCOMPARE(image.format(), QImage::Format_RGBA8888);
        const PaletteGenerator palette = testsupport::waitFor(PaletteGenerator::fromFile(path));
        QVERIFY(!palette.colors().isEmpty());
        QVERIFY(palette.colors().size() <= 16);
    }

    void nonImageFailsAtOnce()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("x.jpg"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a picture at all");
        // Closing writes the buffered text out before the worker opens the path.
        file.close();
        QElapsedTimer clock;
        clock.start();
        bool failed = false;
        try {
            testsupport::waitFor(PaletteGenerator::fromFile(path));
        } catch (const PaletteError &) {
            failed = true;
        }
        QVERIFY(failed);
        // Fails with the decoder's error, not after the time-out.
        QVERIFY(clock.elapsed() < PaletteGenerator::kImageTimeout.count() / 2);
    }

    void timeoutNamesThePath()
    {
        const QString path = testsupport::fixture(QStringLiteral("cover-source.jpg"));
        try {
            // Even a zero time-out races with the worker. If the load wins there is no error to
            // look at, so the test is skipped, not failed.
            testsupport::waitFor(PaletteGenerator::fromFile(path, std::chrono::milliseconds(0)));
            QSKIP("the worker finished before a zero time-out fired");
        } catch (const PaletteError &error) {
            QCOMPARE(QString::fromUtf8(error.what()), "Timeout occurred trying to load from " + path);
        }
    }
};

// Runs with a QCoreApplication and no display. The moc include after it is needed because the
// Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestPaletteGenerator)
#include "tst_palette_generator.moc"
