// Measuring outlines, pairing corners, the progress mapping and the morph.

#include "shape_checks.h"
#include "shapes/shapes/feature_mapping.h"
#include "shapes/shapes/float_mapping.h"
#include "shapes/shapes/material_shapes.h"
#include "shapes/shapes/morph.h"
#include "shapes/shapes/polygon_measure.h"

#include <QTest>

#include <cmath>

using namespace shapes;
using shapecheck::near;

// Lets polygons travel through Qt's metatype system, which the test tables use for their columns.
Q_DECLARE_METATYPE(shapes::RoundedPolygon)

namespace {

// Any name other than circle and square gives the sunny shape, so a misspelt name does not fail
// here.
RoundedPolygon preset(const QString &name) {
    if (name == QLatin1String("circle"))
        return MaterialShapes::circle();
    if (name == QLatin1String("square"))
        return MaterialShapes::square();
    return MaterialShapes::sunny();
}

// Corners of the given convexity at the given progress values.
QList<ProgressableFeature> corners(const QList<std::pair<double, bool>> &spec) {
    QList<ProgressableFeature> list;
    for (const auto &[progress, convex] : spec) {
        // Progress is laid out as an angle on the unit circle: 0.25 lands at (0, 1). Corners close
        // in progress are therefore also close in space, which keeps the two measures in
        // agreement.
        const double a = progress * 2 * M_PI;
        const QPointF at(std::cos(a), std::sin(a));
        // The short line is just enough geometry to place the corner; the convexity is given
        // directly instead of being worked out from the shape.
        list.append({Feature::corner({Cubic::straightLine(at, at + QPointF(0.01, 0))}, convex), progress});
    }
    return list;
}

// A counter-clockwise dart: its three convex tips turn the other way on screen
// and count as concave; only its notch counts as convex.
RoundedPolygon dart() {
    // The small rounding gives its corners real arcs, and normalized() brings it to the scale of
    // the preset shapes it is morphed with.
    return RoundedPolygon::fromVertices({{0, 0}, {0.5, 1}, {1, 0}, {0.5, 0.3}}, CornerRounding{.radius = 0.05})
        .normalized();
}

} // namespace

// Goes from the bottom up: arithmetic on the circle of progress values, then the mapping between
// two outlines, then measuring and cutting, and finally Morph, which rests on all of these. When
// several tests fail, the earliest one is usually the place to start. Progress values are
// fractions of an outline, and 0 and 1 mean the same point.
class TestMorph : public QObject {
    Q_OBJECT

private slots:
    void circleArithmetic() {
        QCOMPARE(positiveModulo(1.25), 0.25);
        // Values below 0 come back from the top, so the result lies from 0 up to but not including
        // 1.
        QCOMPARE(positiveModulo(-0.25), 0.75);
        QCOMPARE(positiveModulo(1.0), 0.0);
        // The shorter way round counts: the plain difference is 0.9, but across 0 it is 0.1.
        QVERIFY(std::abs(progressDistance(0.95, 0.05) - 0.1) < 1e-12);
        QVERIFY(std::abs(progressDistance(0.2, 0.5) - 0.3) < 1e-12);
    }

    void circularRange_data() {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<double>("p");
        QTest::addColumn<bool>("inside");
        // A `from` greater than `to` means the range runs through 0, here from 0.9 up to 1 and on
        // to 0.1.
        QTest::newRow("wrapping, after 0.9") << 0.9 << 0.1 << 0.95 << true;
        QTest::newRow("wrapping, before 0.1") << 0.9 << 0.1 << 0.05 << true;
        QTest::newRow("wrapping, opposite") << 0.9 << 0.1 << 0.5 << false;
        QTest::newRow("plain, inside") << 0.1 << 0.9 << 0.5 << true;
        QTest::newRow("plain, outside") << 0.1 << 0.9 << 0.95 << false;
        // The ends belong to the range.
        QTest::newRow("plain, on the end") << 0.1 << 0.9 << 0.9 << true;
    }

    void circularRange() {
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(double, p);
        QFETCH(bool, inside);
        QCOMPARE(progressInRange(p, from, to), inside);
    }

    void linearMap_data() {
        QTest::addColumn<QList<double>>("xs");
        QTest::addColumn<QList<double>>("ys");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::newRow("identity") << QList<double>{0, 0.5} << QList<double>{0, 0.5} << 0.3 << 0.3;
        // 0.1 is a fifth of the way from 0 to 0.5, so the result is a fifth of the way from 0.25
        // to 0.75, which is 0.35.
        QTest::newRow("shifted") << QList<double>{0, 0.5} << QList<double>{0.25, 0.75} << 0.1 << 0.35;
        // The last value is joined to the first across 0. From 0.8 to 0.2 is 0.4 long and 0.9 is a
        // quarter of it; the target from 0.7 to 0.3 is 0.6 long, so the result is 0.7 + 0.15 =
        // 0.85.
        QTest::newRow("wrapping segment") << QList<double>{0.2, 0.8} << QList<double>{0.3, 0.7} << 0.9 << 0.85;
        // Source values closer than 0.001: the middle of the target segment.
        QTest::newRow("narrow segment") << QList<double>{0, 0.0005, 0.5} << QList<double>{0, 0.2, 0.6} << 0.0003
                                        << 0.1;
    }

    void linearMap() {
        QFETCH(QList<double>, xs);
        QFETCH(QList<double>, ys);
        QFETCH(double, x);
        QFETCH(double, y);
        QVERIFY(std::abs(shapes::linearMap(xs, ys, x) - y) < 1e-12);
    }

    void doubleMapperNeedsAPair() {
        // No pair at all leaves nothing to map with, so construction throws.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, DoubleMapper({}));
        const DoubleMapper &identity = DoubleMapper::identity();
        QCOMPARE(identity.sourceValues(), (QList<double>{0, 0.5}));
        // 0.7 lies in the segment from 0.5 across 0, so this also covers the wrapping part of the
        // identity mapping.
        QCOMPARE(identity.map(0.7), 0.7);
    }

    // One pair alone maps only its own value; every other lookup would find no
    // segment. Its partner half an outline further is added.
    void singlePairMapsEverything() {
        // The pair 0.1 to 0.3 gains the partner 0.6 to 0.8. Both are shifted by 0.2, so the whole
        // mapping is a shift by 0.2.
        const DoubleMapper mapper({{0.1, 0.3}});
        QCOMPARE(mapper.sourceValues().size(), 2);
        QVERIFY(std::abs(mapper.sourceValues()[1] - 0.6) < 1e-12);
        QVERIFY(std::abs(mapper.targetValues()[1] - 0.8) < 1e-12);
        for (double x : {0.0, 0.1, 0.35, 0.6, 0.99}) {
            // The result wraps as well: 0.99 maps to 0.19.
            QVERIFY(std::abs(mapper.map(x) - positiveModulo(x + 0.2)) < 1e-12);
            // mapBack gets the wrapped value, as map would return it, and must lead back to x.
            QVERIFY(std::abs(mapper.mapBack(positiveModulo(x + 0.2)) - x) < 1e-12);
        }
    }

    // Corners are given as progress and convexity. The expected sources and targets are listed in
    // order of source, while the targets may wrap, as in 0.7 followed by 0.2.
    void featureMapper_data() {
        QTest::addColumn<QList<ProgressableFeature>>("start");
        QTest::addColumn<QList<ProgressableFeature>>("end");
        QTest::addColumn<QList<double>>("sources");
        QTest::addColumn<QList<double>>("targets");
        QTest::newRow("no corners") << corners({}) << corners({}) << QList<double>{0, 0.5} << QList<double>{0, 0.5};
        // 0.1 and 0.12 are close, but a convex corner is never paired with a concave one here.
        // With no pair left the identity mapping is used, as for outlines without corners.
        QTest::newRow("convexity differs")
            << corners({{0.1, true}, {0.6, true}}) << corners({{0.12, false}, {0.5, false}}) << QList<double>{0, 0.5}
            << QList<double>{0, 0.5};
        // One candidate: a second pair half an outline further on both.
        QTest::newRow("single candidate")
            << corners({{0.2, true}}) << corners({{0.7, true}, {0.1, false}}) << QList<double>{0.2, 0.7}
            << QList<double>{0.7, 0.2};
        // Two candidates sharing the one start corner: one accepted pair,
        // completed half an outline further.
        QTest::newRow("candidates share a corner")
            << corners({{0.1, true}}) << corners({{0.15, true}, {0.6, true}}) << QList<double>{0.1, 0.6}
            << QList<double>{0.15, 0.65};
        // Each start corner finds its partner 0.02 further on, and all four pairs can be kept
        // because none of them cross.
        QTest::newRow("nearest pairs")
            << corners({{0.0, true}, {0.25, true}, {0.5, true}, {0.75, true}})
            << corners({{0.02, true}, {0.27, true}, {0.52, true}, {0.77, true}})
            << QList<double>{0, 0.25, 0.5, 0.75} << QList<double>{0.02, 0.27, 0.52, 0.77};
    }

    void featureMapper() {
        QFETCH(QList<ProgressableFeature>, start);
        QFETCH(QList<ProgressableFeature>, end);
        QFETCH(QList<double>, sources);
        QFETCH(QList<double>, targets);
        const DoubleMapper mapper = shapes::featureMapper(start, end);
        // Comes before the loop, which reads the mapper's lists by the expected count and would
        // run past the end of shorter ones.
        QCOMPARE(mapper.sourceValues().size(), sources.size());
        for (qsizetype i = 0; i < sources.size(); ++i) {
            QVERIFY(std::abs(mapper.sourceValues()[i] - sources[i]) < 1e-12);
            QVERIFY(std::abs(mapper.targetValues()[i] - targets[i]) < 1e-12);
        }
        // Every value maps.
        for (double x = 0; x < 1; x += 0.05)
            QVERIFY(std::isfinite(mapper.map(x)));
    }

    void addMapping_data() {
        QTest::addColumn<double>("startProgress");
        QTest::addColumn<double>("endProgress");
        QTest::addColumn<bool>("accepted");
        // Held: (0.2 → 0.3) and (0.6 → 0.8).
        QTest::newRow("start too near") << 0.20005 << 0.5 << false;
        QTest::newRow("start too near across 0") << 0.99995 << 0.5 << false;
        QTest::newRow("end too near") << 0.4 << 0.30005 << false;
        // 0.4 lies between the starts 0.2 and 0.6, so its end has to lie between 0.3 and 0.8. An
        // end at 0.9 would make the order differ between the outlines.
        QTest::newRow("crossing") << 0.4 << 0.9 << false;
        QTest::newRow("between") << 0.4 << 0.5 << true;
        // The start 0.9 lies between 0.6 and 0.2 across 0, and the end 0.1 between 0.8 and 0.3
        // across 0, so the order holds on both outlines.
        QTest::newRow("between, wrapping") << 0.9 << 0.1 << true;
    }

    // Each corner may be used once, pairs need some distance from their neighbours, and their
    // order must be the same on both outlines. A pair that breaks one of these rules is dropped
    // without an error.
    void addMapping() {
        QFETCH(double, startProgress);
        QFETCH(double, endProgress);
        QFETCH(bool, accepted);
        detail::MappingHelper helper;
        helper.addMapping(0, 0.2, 0, 0.3);
        helper.addMapping(1, 0.6, 1, 0.8);
        // The progress values are those of the accepted row "between", so the reused corner is the
        // sole ground for refusing this pair.
        helper.addMapping(1, 0.4, 2, 0.5); // start corner 1 is used
        QCOMPARE(helper.zip().size(), 2);
        helper.addMapping(0, 0.01, 3, 0.02); // start corner 0 is used
        QCOMPARE(helper.zip().size(), 2);
        // Index 5 is new on both sides, so acceptance depends on the progress values alone.
        helper.addMapping(5, startProgress, 5, endProgress);
        QCOMPARE(helper.zip().size(), accepted ? 3 : 2);
        const auto pairs = helper.zip();
        // An accepted pair is inserted in its place, not appended: after 0.4 is added the starts
        // read 0.2, 0.4, 0.6.
        for (qsizetype i = 1; i < pairs.size(); ++i)
            QVERIFY(pairs[i - 1].first < pairs[i].first);
    }

    void measuredSquare() {
        const MeasuredPolygon measured = MeasuredPolygon::measurePolygon(lengthMeasurer(), MaterialShapes::square());
        // Corners, equally spread; zero-length flanks are left out.
        QCOMPARE(measured.features().size(), 4);
        // Four corner arcs and four straight sides.
        QCOMPARE(measured.size(), 8);
        for (qsizetype i = 1; i < 4; ++i)
            QVERIFY(std::abs(measured.features()[i].progress - measured.features()[i - 1].progress - 0.25) < 1e-9);
        QCOMPARE(measured[0].startOutlineProgress(), 0.0);
        // The first start is exactly 0 and the last end exactly 1, and in between each cubic
        // starts where the one before ends. Progress lookups depend on there being no gaps.
        QCOMPARE(measured[measured.size() - 1].endOutlineProgress(), 1.0);
        for (qsizetype i = 1; i < measured.size(); ++i)
            QCOMPARE(measured[i].startOutlineProgress(), measured[i - 1].endOutlineProgress());
        // Begins at corner 0's cut point on the side from the last vertex.
        QVERIFY(near(measured[0].cubic().anchor0(), MaterialShapes::square().features()[0].cubics()[0].anchor0()));
    }

    void cutAndShift() {
        const MeasuredPolygon measured = MeasuredPolygon::measurePolygon(lengthMeasurer(), MaterialShapes::sunny());
        // A cut this close to the beginning returns the polygon as it is, since it would split off
        // a sliver of almost no length.
        const MeasuredPolygon unchanged = measured.cutAndShift(0.00005);
        QCOMPARE(unchanged.size(), measured.size());
        for (qsizetype i = 0; i < measured.size(); ++i)
            QCOMPARE(unchanged[i].cubic(), measured[i].cubic());

        // Inside a cubic: one more cubic, starting at the cut.
        const double inside = (measured[3].startOutlineProgress() + measured[3].endOutlineProgress()) / 2;
        const MeasuredPolygon shifted = measured.cutAndShift(inside);
        QCOMPARE(shifted.size(), measured.size() + 1);
        // Progress is counted anew from the cut, so the shifted outline runs from 0 to 1 again.
        QCOMPARE(shifted[0].startOutlineProgress(), 0.0);
        QCOMPARE(shifted[shifted.size() - 1].endOutlineProgress(), 1.0);
        // The first piece is what remains of cubic 3 after the cut.
        QVERIFY(std::abs(shifted[0].endOutlineProgress() - (measured[3].endOutlineProgress() - inside)) < 1e-12);
        // Cutting and reordering must leave the outline closed, also where the old end meets the
        // old beginning.
        QVERIFY(shapecheck::isClosedChain([&] {
            QList<Cubic> list;
            for (const MeasuredCubic &c : shifted.cubics())
                list.append(c.cubic());
            return list;
        }(), 1e-9));
        for (qsizetype i = 0; i < measured.features().size(); ++i) {
            // The features keep their order in the list and only their progress moves. With a cut
            // at 0.3, a feature at 0.1 would move to 0.8.
            QCOMPARE(shifted.features()[i].progress,
                     positiveModulo(measured.features()[i].progress - inside));
        }

        // At a boundary: the half without length is left out.
        const MeasuredPolygon atBoundary = measured.cutAndShift(measured[3].endOutlineProgress());
        // The count does not grow, because the cut falls between two cubics, and cubic 4 comes
        // first.
        QCOMPARE(atBoundary.size(), measured.size());
        QCOMPARE(atBoundary[0].cubic(), measured[4].cubic());
    }

    void cutAtProgress() {
        // A straight line of length 3 covers progress 0.2 to 0.5, so each 0.1 of progress is one
        // unit of length.
        const MeasuredCubic measured(lengthMeasurer(), Cubic::straightLine({0, 0}, {3, 0}), 0.2, 0.5);
        const auto [first, second] = measured.cutAtProgress(0.3);
        // 0.3 is a third of the way through the range, which is the point (1, 0).
        QVERIFY(near(first.cubic().anchor1(), {1, 0}, 1e-12));
        QCOMPARE(first.startOutlineProgress(), 0.2);
        QCOMPARE(first.endOutlineProgress(), 0.3);
        QCOMPARE(second.startOutlineProgress(), 0.3);
        QCOMPARE(second.endOutlineProgress(), 0.5);
        QVERIFY(std::abs(first.measuredSize() - 1) < 1e-12);
        // Clamped to the cubic's own range.
        QCOMPARE(measured.cutAtProgress(0.9).first.endOutlineProgress(), 0.5);
    }

    void morphEnds_data() {
        QTest::addColumn<RoundedPolygon>("start");
        QTest::addColumn<RoundedPolygon>("end");
        // Nine pairs, including each shape with itself.
        for (const char *from : {"circle", "square", "sunny"}) {
            for (const char *to : {"circle", "square", "sunny"})
                QTest::addRow("%s to %s", from, to) << preset(QLatin1String(from)) << preset(QLatin1String(to));
        }
        // The dart brings the case of a single convex corner, once as the start and once as the
        // end.
        QTest::newRow("dart to square") << dart() << preset(QStringLiteral("square"));
        QTest::newRow("square to dart") << preset(QStringLiteral("square")) << dart();
    }

    // Progress 0 draws the start outline, progress 1 the end outline, both cut
    // into the same pieces; at 1.2 every point lies a fifth of the way beyond.
    void morphEnds() {
        QFETCH(RoundedPolygon, start);
        QFETCH(RoundedPolygon, end);
        const Morph morph(start, end);
        const QList<Cubic> atStart = morph.asCubics(0);
        const QList<Cubic> atEnd = morph.asCubics(1);
        // Each matched pair gives one cubic at any progress, so the count is the same throughout
        // the morph.
        QCOMPARE(atStart.size(), morph.morphMatch().size());
        QCOMPARE(atEnd.size(), atStart.size());
        QVERIFY(shapecheck::isClosedChain(atStart, 1e-9));
        QVERIFY(shapecheck::isClosedChain(atEnd, 1e-9));
        // The outline is cut into more pieces than the polygon has, so it is compared by distance
        // and not cubic by cubic.
        QVERIFY(shapecheck::largestDistanceTo(atStart, start.cubics()) < 1e-3);
        QVERIFY(shapecheck::largestDistanceTo(atEnd, end.cubics()) < 1e-3);
        // The distance check works in one direction and would miss a part left out or drawn twice;
        // equal lengths rule that out.
        QVERIFY(std::abs(shapecheck::outlineLength(atStart) - shapecheck::outlineLength(start.cubics())) < 1e-6);
        QVERIFY(std::abs(shapecheck::outlineLength(atEnd) - shapecheck::outlineLength(end.cubics())) < 1e-6);
        // The start outline begins at corner 0's first flank, not at the arc middle.
        QVERIFY(near(atStart.first().anchor0(), start.features().first().cubics().first().anchor0()));

        const QList<Cubic> beyond = morph.asCubics(1.2);
        for (qsizetype i = 0; i < beyond.size(); ++i) {
            for (int k = 0; k < 4; ++k) {
                const QPointF from = atStart[i].points()[k];
                const QPointF to = atEnd[i].points()[k];
                // Progress 1.2 is 0.2 past the end, so each point moves on from its end position
                // by a fifth of its whole way.
                QVERIFY(near(beyond[i].points()[k] - to, (to - from) * 0.2, 1e-12));
            }
        }
    }

    void selfMorph_data() {
        QTest::addColumn<RoundedPolygon>("polygon");
        QTest::newRow("circle") << preset(QStringLiteral("circle"));
        QTest::newRow("square") << preset(QStringLiteral("square"));
        QTest::newRow("sunny") << preset(QStringLiteral("sunny"));
    }

    // An outline matched with itself must pair each feature with itself, which makes the mapping
    // the identity and the morph motionless.
    void selfMorph() {
        QFETCH(RoundedPolygon, polygon);
        const MeasuredPolygon measured = MeasuredPolygon::measurePolygon(lengthMeasurer(), polygon);
        const DoubleMapper mapper = shapes::featureMapper(measured.features(), measured.features());
        QCOMPARE(mapper.sourceValues().size(), measured.features().size());
        QCOMPARE(mapper.sourceValues(), mapper.targetValues());
        // Steps of 0.07 do not follow the spacing of the features, so values between them are
        // tested as well.
        for (double x = 0; x < 1; x += 0.07)
            QVERIFY(std::abs(mapper.map(x) - x) < 1e-12);

        const Morph morph(polygon, polygon);
        // When both halves of each pair are equal there is nothing to interpolate, which is why
        // the loop below expects the same outline at any t, even outside 0 to 1.
        for (const auto &[from, to] : morph.morphMatch())
            QCOMPARE(from, to);
        for (double t : {-0.3, 0.0, 0.5, 1.0, 1.2}) {
            const QList<Cubic> frame = morph.asCubics(t);
            QVERIFY(shapecheck::largestDistanceTo(frame, polygon.cubics()) < 1e-9);
        }
    }

    // A mapping of a single accepted pair used to leave every other progress
    // value without a segment, so building the morph failed.
    void singleAcceptedPair() {
        const MeasuredPolygon measured = MeasuredPolygon::measurePolygon(lengthMeasurer(), dart());
        int convex = 0;
        for (const ProgressableFeature &f : measured.features())
            convex += f.feature.isConvexCorner();
        // Makes sure the dart still gives exactly one convex corner; without that the morph below
        // would no longer exercise a single pair.
        QCOMPARE(convex, 1);
        const Morph morph(dart(), MaterialShapes::square());
        QVERIFY(shapecheck::allFinite(morph.asCubics(0.5)));
    }

    void morphWithoutPairs() {
        // Polygons without features have nothing to measure or match; the morph must still be
        // built and give an empty list.
        const Morph morph(RoundedPolygon({}, QPointF()), RoundedPolygon({}, QPointF()));
        QVERIFY(morph.asCubics(0.5).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestMorph)
#include "tst_morph.moc"
