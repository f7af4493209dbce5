// Rounded polygons: corners, outline, bounds, normalisation, transformation.

#include "shape_checks.h"
#include "shapes/shapes/rounded_polygon.h"

#include <QSet>
#include <QTest>

#include <cmath>
#include <stdexcept>

using shapes::CornerRounding;
using shapes::Cubic;
using shapes::Feature;
using shapes::RoundedPolygon;
using shapecheck::near;

// Declared before the test tables use it as a column type.
Q_DECLARE_METATYPE(shapes::RoundedPolygon)

namespace {

// Counter-clockwise with y pointing up, starting at (0.5, 0.5). The corner tests index by this
// order: corner i is features()[2 * i], and the side leading to the next corner is features()[2 *
// i + 1].
QList<QPointF> unitSquare() { return {{0.5, 0.5}, {-0.5, 0.5}, {-0.5, -0.5}, {0.5, -0.5}}; }

double length(QPointF v) { return std::hypot(v.x(), v.y()); }

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data fills the table for
// the slot named before the suffix, which then runs once per row and reads its columns with
// QFETCH. The names in addColumn and QFETCH must therefore match.
class TestRoundedPolygon : public QObject {
    Q_OBJECT

private slots:
    void tooFewVertices_data() {
        QTest::addColumn<QList<QPointF>>("vertices");
        QTest::newRow("none") << QList<QPointF>{};
        QTest::newRow("one") << QList<QPointF>{{1, 1}};
        QTest::newRow("two") << QList<QPointF>{{0, 0}, {1, 1}};
    }

    void tooFewVertices() {
        QFETCH(QList<QPointF>, vertices);
        // Caught by hand because the message is compared too; QVERIFY_THROWS_EXCEPTION further
        // down checks only the exception's type.
        try {
            RoundedPolygon::fromVertices(vertices, CornerRounding{.radius = 0.3});
            QFAIL("no error");
        } catch (const std::invalid_argument &error) {
            QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("Polygons must have at least 3 vertices"));
        }
        // The row's size, 0, 1 or 2, doubles as the vertex count, so both factories are held to
        // the same minimum of three.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, RoundedPolygon::fromNumVertices(int(vertices.size())));
    }

    // Unit square, radius 0.3: expected round cut 0.3 per corner, 0.6 of each
    // side of 1, so nothing shrinks.
    void unitSquareCorners_data() {
        QTest::addColumn<int>("corner");
        QTest::addColumn<QPointF>("arcCentre");
        QTest::addColumn<QPointF>("arcStart");
        QTest::addColumn<QPointF>("arcEnd");
        // Corner 0 is the vertex (0.5, 0.5). Cutting 0.3 off both sides gives the ends (0.5, 0.5 -
        // 0.3) and (0.5 - 0.3, 0.5), and the centre lies 0.3 inwards from both sides, at (0.2,
        // 0.2).
        QTest::newRow("0") << 0 << QPointF(0.2, 0.2) << QPointF(0.5, 0.2) << QPointF(0.2, 0.5);
        QTest::newRow("1") << 1 << QPointF(-0.2, 0.2) << QPointF(-0.2, 0.5) << QPointF(-0.5, 0.2);
        QTest::newRow("2") << 2 << QPointF(-0.2, -0.2) << QPointF(-0.5, -0.2) << QPointF(-0.2, -0.5);
        QTest::newRow("3") << 3 << QPointF(0.2, -0.2) << QPointF(0.2, -0.5) << QPointF(0.5, -0.2);
    }

    void unitSquareCorners() {
        QFETCH(int, corner);
        QFETCH(QPointF, arcCentre);
        QFETCH(QPointF, arcStart);
        QFETCH(QPointF, arcEnd);
        const RoundedPolygon square = RoundedPolygon::fromVertices(unitSquare(), CornerRounding{.radius = 0.3});
        // Four corners and four edges, alternating and beginning with a corner.
        QCOMPARE(square.features().size(), 8);
        const Feature &feature = square.features()[2 * corner];
        QVERIFY(feature.isConvexCorner());
        QVERIFY(square.features()[2 * corner + 1].isEdge());
        // A rounded corner holds a flank, the arc and a second flank, in outline order, so index 1
        // is the arc.
        QCOMPARE(feature.cubics().size(), 3);
        const Cubic &arc = feature.cubics()[1];
        QVERIFY2(near(arc.anchor0(), arcStart, 1e-12), qPrintable(arc.toString()));
        QVERIFY2(near(arc.anchor1(), arcEnd, 1e-12), qPrintable(arc.toString()));
        // A cubic can only approximate a circular arc, so points between its ends are allowed 1e-4
        // from the radius, while the ends themselves must match to 1e-12.
        for (double t : {0.25, 0.5, 0.75})
            QVERIFY(std::abs(length(arc.pointOnCurve(t) - arcCentre) - 0.3) < 1e-4);
        // Both flanks have no length: the corner is one arc in the outline.
        QVERIFY(feature.cubics()[0].zeroLength());
        QVERIFY(feature.cubics()[2].zeroLength());
        // The straight side after the corner runs between the two cut points.
        const Cubic &side = square.features()[2 * corner + 1].cubics().first();
        QVERIFY(near(side.anchor0(), arcEnd, 1e-12));
        // 1 - 2 · 0.3 remains of the side once both of its corners have taken their cut.
        QCOMPARE(length(side.anchor1() - side.anchor0()), 0.4);
    }

    void unitSquareOutline() {
        const RoundedPolygon square = RoundedPolygon::fromVertices(unitSquare(), CornerRounding{.radius = 0.3});
        // Rounding must not shrink the box here: the straight part left on each side still lies at
        // 0.5 or -0.5.
        const QRectF bounds = square.calculateBounds();
        QCOMPARE(bounds.left(), -0.5);
        QCOMPARE(bounds.top(), -0.5);
        QCOMPARE(bounds.right(), 0.5);
        QCOMPARE(bounds.bottom(), 0.5);
        // Half arc, side, then three arcs and sides, then the other half arc.
        QCOMPARE(square.cubics().size(), 9);
        QVERIFY(shapecheck::isClosedChain(square.cubics(), 0));
        QCOMPARE(square.center(), QPointF(0, 0));
    }

    void outlineStartsAtArcMiddle() {
        // The sides and angles differ, so a wrong starting point cannot match by symmetry as it
        // might on a square.
        const RoundedPolygon polygon =
            RoundedPolygon::fromVertices({{0, 0}, {3, 1}, {2, 4}, {-1, 2}}, CornerRounding{.radius = 0.4});
        const QPointF arcMiddle = polygon.features().first().cubics()[1].pointOnCurve(0.5);
        QVERIFY(near(polygon.cubics().first().anchor0(), arcMiddle, 1e-12));
        // The second half of the split arc closes the outline, so it has to end where the first
        // cubic begins.
        QCOMPARE(polygon.cubics().last().anchor1(), polygon.cubics().first().anchor0());
    }

    // Two corners claiming more of their shared side than its length both
    // shrink by length/sum, and use the smaller cut on both of their sides.
    void overclaimedSide() {
        // Sides alternate between 1 and 0.4 in length, so only the two short ones are overclaimed
        // by two cuts of 0.3.
        const QList<QPointF> vertices{{0.5, 0.2}, {-0.5, 0.2}, {-0.5, -0.2}, {0.5, -0.2}};
        const RoundedPolygon polygon = RoundedPolygon::fromVertices(vertices, CornerRounding{.radius = 0.3});
        // Short sides 0.4, claimed 0.6: ratio 2/3, cut 0.2, arc radius 0.2.
        const Cubic &arc = polygon.features().first().cubics()[1];
        // From the vertex (0.5, 0.2) the cut of 0.2 leads down to (0.5, 0.0) and left to (0.3,
        // 0.2). The long side had room for 0.3, but a different cut there would move the second
        // point and the arc would no longer be centred on (0.3, 0.0).
        QVERIFY2(near(arc.anchor0(), {0.5, 0.0}, 1e-12), qPrintable(arc.toString()));
        QVERIFY2(near(arc.anchor1(), {0.3, 0.2}, 1e-12), qPrintable(arc.toString()));
        QVERIFY(std::abs(length(arc.pointOnCurve(0.5) - QPointF(0.3, 0.0)) - 0.2) < 1e-4);
        // The long side keeps 1 - 2·0.2 straight.
        const Cubic &longSide = polygon.features()[1].cubics().first();
        QVERIFY(std::abs(length(longSide.anchor1() - longSide.anchor0()) - 0.6) < 1e-12);
        // The short side is all arc: its straight part has no length.
        QVERIFY(polygon.features()[3].cubics().first().zeroLength());
    }

    // A 10-gon with vertex radius 1/cos(π/10) and rounding radius 1 is a circle
    // of radius 1 made of ten arcs around the origin.
    void tenGonCircle() {
        // A regular polygon's sides lie at vertexRadius · cos(π/10) from the centre, which is 1
        // here. Each side therefore touches the unit circle at its middle, where the arcs of
        // neighbouring corners meet.
        const double vertexRadius = 1.0514622242382672;
        QCOMPARE(1 / std::cos(M_PI / 10), vertexRadius);
        const RoundedPolygon circle =
            RoundedPolygon::fromNumVertices(10, vertexRadius, CornerRounding{.radius = 1});
        for (int i = 0; i < 10; ++i) {
            const Feature &corner = circle.features()[2 * i];
            QVERIFY(corner.isConvexCorner());
            // Vertex i is expected at i · 36° from the positive x axis, so vertex 0 is at
            // (vertexRadius, 0).
            const QPointF vertex(vertexRadius * std::cos(i * 2 * M_PI / 10), vertexRadius * std::sin(i * 2 * M_PI / 10));
            // The cut, from the vertex to where the arc meets the side.
            QVERIFY(std::abs(length(corner.cubics().first().anchor0() - vertex) - 0.3249196962329063) < 1e-12);
            // The cut is tan(π/10) ≈ 0.3249 for radius 1, and a side is 2 · tan(π/10) ≈ 0.6498
            // long, so two cuts use it up exactly.
            QVERIFY(std::abs(length(corner.cubics().last().anchor1() - vertex) - 0.3249196962329063) < 1e-12);
            // The cuts fill every side.
            QVERIFY(circle.features()[2 * i + 1].cubics().first().zeroLength());
        }
        // Ten arcs, the first cut in two halves where the outline starts.
        QCOMPARE(circle.cubics().size(), 11);
        for (const Cubic &c : circle.cubics()) {
            // This also covers the split point: the outline starts in the middle of corner 0's
            // arc, so that midpoint has to lie on the circle to 1e-12, not merely to the 1e-4
            // allowed for the midpoints below.
            QVERIFY(std::abs(length(c.anchor0()) - 1) < 1e-12);
            QVERIFY(std::abs(length(c.pointOnCurve(0.5)) - 1) < 1e-4);
        }
    }

    // Without features the outline is a single cubic with all four points at the given centre, not
    // an empty list. Code that takes cubics().first(), as normalizedWithoutExtent does, relies on
    // this.
    void noFeatures() {
        const RoundedPolygon empty({}, QPointF(3, 4));
        QCOMPARE(empty.cubics().size(), 1);
        QCOMPARE(empty.cubics().first(), Cubic({3, 4}, {3, 4}, {3, 4}, {3, 4}));
    }

    void sharpPolygonIsItsEdges() {
        // No rounding is passed, so the corners add nothing to the outline: three edges remain,
        // and with no arc to halve it starts at the first vertex itself.
        const RoundedPolygon triangle = RoundedPolygon::fromVertices({{0, 0}, {2, 0}, {0, 2}});
        QCOMPARE(triangle.cubics().size(), 3);
        QCOMPARE(triangle.cubics().first().anchor0(), QPointF(0, 0));
        QVERIFY(shapecheck::isClosedChain(triangle.cubics(), 0));
        const QRectF bounds = triangle.calculateBounds();
        QCOMPARE(bounds, QRectF(0, 0, 2, 2));
    }

    void transformedKeepsConvexFlags() {
        const RoundedPolygon polygon = RoundedPolygon::fromVertices(
            {{0, 0}, {4, 0}, {4, 4}, {2, 1}, {0, 4}}, CornerRounding{.radius = 0.2});
        // Mirroring reverses the winding. If convexity were worked out again from the direction of
        // turning, every corner would swap between convex and concave, so the flags have to be
        // carried over from the original features.
        const RoundedPolygon mirrored = polygon.transformed([](QPointF p) { return QPointF(-p.x(), p.y()); });
        QCOMPARE(mirrored.features().size(), polygon.features().size());
        int concave = 0;
        for (qsizetype i = 0; i < polygon.features().size(); ++i) {
            QCOMPARE(mirrored.features()[i].isConvexCorner(), polygon.features()[i].isConvexCorner());
            QCOMPARE(mirrored.features()[i].isConcaveCorner(), polygon.features()[i].isConcaveCorner());
            QCOMPARE(mirrored.features()[i].isEdge(), polygon.features()[i].isEdge());
            // The bool adds 0 or 1, which makes this a count of concave corners. It proves that
            // the comparison above has covered both kinds.
            concave += polygon.features()[i].isConcaveCorner();
        }
        QCOMPARE(concave, 1); // the notch at (2, 1)
        QCOMPARE(mirrored.cubics().first().anchor0(), QPointF(-polygon.cubics().first().anchor0().x(),
                                                             polygon.cubics().first().anchor0().y()));
        // The centre is transformed along with the points. fromVertices left it at (0, 0), not at
        // the vertices' mean of (2, 1.8), so the shift takes it to (1, 2).
        const RoundedPolygon moved = polygon.transformed([](QPointF p) { return p + QPointF(1, 2); });
        QCOMPARE(moved.center(), QPointF(1, 2));
    }

    void equalityAndHash() {
        const QList<QPointF> vertices{{0, 0}, {3, 1}, {2, 4}, {-1, 2}};
        const RoundedPolygon a = RoundedPolygon::fromVertices(vertices, CornerRounding{.radius = 0.4});
        // Built separately from the same input, so equality and hash must depend on the contents.
        // The set below keeps a and c and drops b as a duplicate.
        const RoundedPolygon b = RoundedPolygon::fromVertices(vertices, CornerRounding{.radius = 0.4});
        const RoundedPolygon c = RoundedPolygon::fromVertices(vertices, CornerRounding{.radius = 0.5});
        QCOMPARE(a, b);
        QCOMPARE(qHash(a), qHash(b));
        QVERIFY(a != c);
        QCOMPARE(QSet<RoundedPolygon>({a, b, c}).size(), 2);
        // Only the beginning is compared, so the cubics' coordinates, which depend on rounding,
        // stay out of the test.
        QVERIFY(a.toString().startsWith(QStringLiteral("RoundedPolygon(center: (0, 0), features: [Feature(3 cubics, "
                                                       "isIgnorableFeature: false, isEdge: false, isConvexCorner: true, "
                                                       "isConcaveCorner: false)")));
    }

    void normalized_data() {
        QTest::addColumn<QList<QPointF>>("vertices");
        QTest::addColumn<QRectF>("bounds");
        // 8 by 2 is divided by the longer side, 8, giving 1 by 0.25; the spare height is split
        // evenly, so the top is (1 - 0.25) / 2 = 0.375.
        QTest::newRow("wide") << QList<QPointF>{{-4, -1}, {4, -1}, {4, 1}, {-4, 1}} << QRectF(0, 0.375, 1, 0.25);
        // 2 by 4 is divided by 4, giving 0.5 by 1. The offset of (10, 10) disappears and the left
        // edge lands at (1 - 0.5) / 2 = 0.25.
        QTest::newRow("tall") << QList<QPointF>{{10, 10}, {12, 10}, {12, 14}, {10, 14}} << QRectF(0.25, 0, 0.5, 1);
        // Zero height is fine as long as the width gives a scale: 2 becomes 1, and the line is
        // centred at y = 0.5.
        QTest::newRow("flat line") << QList<QPointF>{{0, 0}, {1, 0}, {2, 0}} << QRectF(0, 0.5, 1, 0);
    }

    void normalized() {
        QFETCH(QList<QPointF>, vertices);
        QFETCH(QRectF, bounds);
        const QRectF result = RoundedPolygon::fromVertices(vertices).normalized().calculateBounds();
        // Two opposite corners fix both position and size, so a correct scale with wrong centring
        // fails as well.
        QVERIFY2(near(result.topLeft(), bounds.topLeft(), 1e-12) && near(result.bottomRight(), bounds.bottomRight(), 1e-12),
                 qPrintable(QStringLiteral("%1 %2 %3 %4").arg(result.left()).arg(result.top()).arg(result.width()).arg(result.height())));
    }

    // A polygon without extent has no side to divide by: it is only moved,
    // its point to the middle of the unit square, never made of NaNs.
    void normalizedWithoutExtent_data() {
        QTest::addColumn<RoundedPolygon>("polygon");
        QTest::newRow("coincident vertices")
            << RoundedPolygon::fromVertices({{2, 3}, {2, 3}, {2, 3}}, CornerRounding{.radius = 0.3});
        // Here the point to be moved is the centre, which the single cubic of a polygon without
        // features repeats.
        QTest::newRow("no features") << RoundedPolygon({}, QPointF(3, 4));
    }

    void normalizedWithoutExtent() {
        QFETCH(RoundedPolygon, polygon);
        const RoundedPolygon result = polygon.normalized();
        // Covers the whole outline, while the loop below checks the position of the first cubic
        // only.
        QVERIFY2(shapecheck::allFinite(result.cubics()), qPrintable(result.toString()));
        for (const QPointF &p : result.cubics().first().points())
            QCOMPARE(p, QPointF(0.5, 0.5));
    }
};

// Runs on a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestRoundedPolygon)
#include "tst_rounded_polygon.moc"
