// The weighted carousel's geometry as tables: the worked placements of
// [1, 7, 1] over 900 pixels, the snapping of a release, the clamped jumps, a
// resize that keeps the leading item, and a viewport or item list of nothing.

#include "layouts/src/widgets/carousel/weighted_carousel_layout.h"

#include <QSignalSpy>
#include <QtTest>

#include <cmath>

using Placements = std::vector<CarouselPlacement>;
using Weights = QList<int>;

Q_DECLARE_METATYPE(Placements)

namespace {

const Weights kWeights{1, 7, 1};

bool finite(const Placements &placements)
{
    return std::all_of(placements.begin(), placements.end(), [](const CarouselPlacement &p) {
        return std::isfinite(p.offset) && std::isfinite(p.extent);
    });
}

} // namespace

class TestWeightedCarouselLayout : public QObject
{
    Q_OBJECT

private slots:
    void placements_data()
    {
        QTest::addColumn<double>("scroll");
        QTest::addColumn<int>("count");
        QTest::addColumn<Placements>("expected");
        // The first 100 pixels stay empty; item 2 would be 0 wide.
        QTest::newRow("s 0") << 0.0 << 10 << Placements{{0, 100, 700}, {1, 800, 100}};
        QTest::newRow("s 50") << 50.0 << 10 << Placements{{0, 50, 400}, {1, 450, 400}, {2, 850, 50}};
        QTest::newRow("s 100") << 100.0 << 10 << Placements{{0, 0, 100}, {1, 100, 700}, {2, 800, 100}};
        // The last item in the lead: the trailing unit stays empty.
        QTest::newRow("last leads") << 900.0 << 10 << Placements{{8, 0, 100}, {9, 100, 700}};
        QTest::newRow("one item") << 0.0 << 1 << Placements{{0, 100, 700}};
    }
    void placements()
    {
        QFETCH(double, scroll);
        QFETCH(int, count);
        QFETCH(Placements, expected);
        const Placements got = WeightedCarouselLayout::layout(scroll, 900, kWeights, count);
        QCOMPARE(got.size(), expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            QCOMPARE(got[i].index, expected[i].index);
            QCOMPARE(got[i].offset, expected[i].offset);
            QCOMPARE(got[i].extent, expected[i].extent);
        }
    }

    // At every offset the items in view, with the empty space before the
    // first one, fill the viewport exactly; and each item leads at i × 100.
    void extentsFillTheViewport()
    {
        for (double s = 0; s <= 900; s += 12.5) {
            const Placements got = WeightedCarouselLayout::layout(s, 900, kWeights, 10);
            QVERIFY(!got.empty());
            double end = got.front().offset;
            for (const CarouselPlacement &p : got) {
                QCOMPARE(p.offset, end);
                end += p.extent;
            }
            // Near the end the last item may leave space after it.
            if (s <= 800)
                QVERIFY2(std::abs(end - 900) < 1e-9, qPrintable(QString::number(s)));
            else
                QVERIFY(end <= 900 + 1e-9);
        }
        QCOMPARE(WeightedCarouselLayout::maxScroll(900, kWeights, 10), 900.0);
    }

    // A viewport of no width, no items, no weights or a first slot of no
    // width lay out nothing and divide by nothing.
    void nothingToLayOut_data()
    {
        QTest::addColumn<double>("viewport");
        QTest::addColumn<Weights>("weights");
        QTest::addColumn<int>("count");
        QTest::newRow("viewport 0") << 0.0 << kWeights << 10;
        QTest::newRow("no items") << 900.0 << kWeights << 0;
        QTest::newRow("no weights") << 900.0 << Weights{} << 10;
        QTest::newRow("first weight 0") << 900.0 << Weights{0, 7, 1} << 10;
        QTest::newRow("negative weight") << 900.0 << Weights{1, -7, 1} << 10;
        QTest::newRow("viewport NaN") << std::nan("") << kWeights << 10;
    }
    void nothingToLayOut()
    {
        QFETCH(double, viewport);
        QFETCH(Weights, weights);
        QFETCH(int, count);
        for (double s : {0.0, 50.0, 100.0}) {
            const Placements got = WeightedCarouselLayout::layout(s, viewport, weights, count);
            QVERIFY(got.empty());
            QVERIFY(finite(got));
        }
        QCOMPARE(WeightedCarouselLayout::maxScroll(viewport, weights, count), 0.0);
        QVERIFY(!WeightedCarouselLayout::itemTarget(3, viewport, weights, count).has_value());
        QCOMPARE(WeightedCarouselLayout::snapTarget(130, 500, viewport, weights, count), 130.0);
        const auto resized = WeightedCarouselLayout::pixelsAfterResize(130, viewport, 450, weights, std::nullopt);
        QVERIFY(std::isfinite(resized.pixels));
    }

    // A release goes to the nearest item, or half an item further in the
    // direction of a fling: never more than one item.
    void snapping_data()
    {
        QTest::addColumn<double>("pixels");
        QTest::addColumn<double>("velocity");
        QTest::addColumn<double>("target");
        QTest::newRow("130 at rest") << 130.0 << 0.0 << 100.0;
        QTest::newRow("130 slow forwards") << 130.0 << 19.0 << 100.0;
        QTest::newRow("130 forwards") << 130.0 << 800.0 << 200.0;
        QTest::newRow("130 backwards") << 130.0 << -800.0 << 100.0;
        QTest::newRow("200 forwards") << 200.0 << 800.0 << 300.0;
        QTest::newRow("200 backwards stays") << 200.0 << -800.0 << 200.0;
        QTest::newRow("very fast is one item") << 130.0 << 100000.0 << 200.0;
        QTest::newRow("0 backwards") << 0.0 << -800.0 << 0.0;
        QTest::newRow("end forwards") << 900.0 << 800.0 << 900.0;
        QTest::newRow("past the end") << 2000.0 << 0.0 << 900.0;
        QTest::newRow("before the start") << -40.0 << 0.0 << 0.0;
    }
    void snapping()
    {
        QFETCH(double, pixels);
        QFETCH(double, velocity);
        QFETCH(double, target);
        QCOMPARE(WeightedCarouselLayout::snapTarget(pixels, velocity, 900, kWeights, 10), target);
    }

    void jumps_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<double>("pixels");
        QTest::newRow("-3") << -3 << 0.0;
        QTest::newRow("4") << 4 << 400.0;
        QTest::newRow("count + 5: the last leads") << 15 << 900.0;
    }
    void jumps()
    {
        QFETCH(int, item);
        QFETCH(double, pixels);
        QCOMPARE(WeightedCarouselLayout::itemTarget(item, 900, kWeights, 10).value(), pixels);
    }

    // The item in the lead stays in the lead when the viewport changes, and
    // is remembered while the viewport has no width.
    void resize()
    {
        auto half = WeightedCarouselLayout::pixelsAfterResize(300, 900, 450, kWeights, std::nullopt);
        QCOMPARE(half.pixels, 150.0);
        QVERIFY(!half.cachedItem);
        auto fraction = WeightedCarouselLayout::pixelsAfterResize(250, 900, 450, kWeights, std::nullopt);
        QCOMPARE(fraction.pixels, 125.0);
        auto gone = WeightedCarouselLayout::pixelsAfterResize(300, 900, 0, kWeights, std::nullopt);
        QCOMPARE(gone.pixels, 0.0);
        QCOMPARE(gone.cachedItem.value(), 3.0);
        auto back = WeightedCarouselLayout::pixelsAfterResize(gone.pixels, 0, 1800, kWeights, gone.cachedItem);
        QCOMPARE(back.pixels, 600.0);
        QVERIFY(!back.cachedItem);
        auto same = WeightedCarouselLayout::pixelsAfterResize(300, 900, 900, kWeights, std::nullopt);
        QCOMPARE(same.pixels, 300.0);
    }

    // The QML form: one layout per input change, slots by index modulo the
    // pool, every visible item in its own slot.
    void object()
    {
        WeightedCarouselLayout layout;
        QSignalSpy laidOut(&layout, &WeightedCarouselLayout::laidOut);
        layout.setWeights(kWeights);
        layout.setCount(100000);
        layout.setViewportExtent(900);
        layout.setScrollOffset(12345.5);
        QCOMPARE(laidOut.count(), 4);
        QCOMPARE(layout.itemStep(), 100.0);
        QCOMPARE(layout.maxScrollExtent(), 9999900.0);
        const QVariantList items = layout.itemList();
        QVERIFY(items.size() >= 3 && items.size() <= 4);
        QSet<int> taken;
        for (const QVariant &item : items)
            taken.insert(layout.itemSlot(item.toMap().value(QStringLiteral("index")).toInt(), 5));
        QCOMPARE(taken.size(), items.size());
        for (int slot : taken)
            QVERIFY(layout.placementForSlot(slot, 5).isValid());
        QCOMPARE(layout.itemSlot(-1, 5), 4);
        layout.setViewportExtent(0);
        QVERIFY(layout.itemList().isEmpty());
        QCOMPARE(layout.itemStep(), 0.0);
    }
};

QTEST_GUILESS_MAIN(TestWeightedCarouselLayout)
#include "tst_weighted_carousel_layout.moc"
