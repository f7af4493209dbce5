// The polygon border, paths of cubics and the preset shapes.

#include "shape_checks.h"
#include "shapes/rounded_polygon_border.h"
#include "shapes/rounded_polygon_to_path.h"
#include "shapes/shapes/material_shapes.h"
#include "shapes/shapes/morph.h"

#include <QSet>
#include <QTest>

#include <cmath>
#include <stdexcept>

using namespace shapes;
using shapecheck::near;

namespace {

double length(QPointF v) { return std::hypot(v.x(), v.y()); }

// Lists control points along with end points and drops the element types, so two paths can be
// compared point by point.
QList<QPointF> pathPoints(const QPainterPath &path) {
    QList<QPointF> points;
    for (int i = 0; i < path.elementCount(); ++i)
        points.append(path.elementAt(i));
    return points;
}

} // namespace

// Covers the presets, the conversion to a painter path, and the border that fits a polygon into a
// rectangle and blends it with another border. Outlines cut differently are compared by distance,
// those cut alike point by point.
class TestPolygonBorder : public QObject {
    Q_OBJECT

private slots:
    void squarePreset() {
        const RoundedPolygon &square = MaterialShapes::square();
        // The bounds include control points, but here these do not reach past the sides, so the
        // square fills 0 to 1 exactly.
        const QRectF bounds = square.calculateBounds();
        QVERIFY(near(bounds.topLeft(), {0, 0}, 1e-12));
        QVERIFY(near(bounds.bottomRight(), {1, 1}, 1e-12));
        // Corner 0 at (1, 1): an arc of radius 0.3 around (0.7, 0.7).
        const Cubic &arc = square.features()[0].cubics()[1];
        // A corner holds a flank, the arc and a second flank, so index 1 is the arc. It runs from
        // the right side to the bottom, clockwise on screen.
        QVERIFY(near(arc.anchor0(), {1, 0.7}, 1e-12));
        QVERIFY(near(arc.anchor1(), {0.7, 1}, 1e-12));
        QVERIFY(std::abs(length(arc.pointOnCurve(0.5) - QPointF(0.7, 0.7)) - 0.3) < 1e-4);
        // Straight sides from 0.3 to 0.7.
        const Cubic &side = square.features()[1].cubics().first();
        // The edge after corner 0 lies at the bottom and runs leftwards, starting where the arc
        // ended.
        QVERIFY(near(side.anchor0(), {0.7, 1}, 1e-12));
        QVERIFY(near(side.anchor1(), {0.3, 1}, 1e-12));
    }

    void circlePreset() {
        const RoundedPolygon &circle = MaterialShapes::circle();
        QCOMPARE(circle.features().size(), 20);
        // A circle about its centre (the origin before normalising); the
        // bounds count the control points, which stick out of the arcs, so
        // it stays a little inside the unit square.
        const QPointF centre = circle.center();
        // The radius is taken from one anchor, and the samples below must all agree with it.
        const double radius = length(circle.cubics().first().anchor0() - centre);
        QVERIFY2(radius > 0.49 && radius <= 0.5, qPrintable(QString::number(radius)));
        QVERIFY(near(centre, {0.5, 0.5}, 0.01));
        for (const QPointF &p : shapecheck::sample(circle.cubics(), 8))
            QVERIFY(std::abs(length(p - centre) - radius) < 1e-4);
        const QRectF bounds = circle.calculateBounds();
        QVERIFY(bounds.left() >= 0 && bounds.top() >= 0 && bounds.right() <= 1 + 1e-12 && bounds.bottom() <= 1 + 1e-12);
    }

    void sunnyPreset() {
        const RoundedPolygon &sunny = MaterialShapes::sunny();
        // Compares addresses: each preset is a single object that callers may refer to.
        QCOMPARE(&MaterialShapes::sunny(), &sunny);
        QCOMPARE(&MaterialShapes::square(), &MaterialShapes::square());
        QCOMPARE(&MaterialShapes::circle(), &MaterialShapes::circle());
        int convex = 0, concave = 0;
        // Corners stand at even indices with an edge after each, so the step of 2 visits the
        // corners alone. Indices 0, 4, 8 are the outward tips and 2, 6, 10 the notches between
        // them.
        for (qsizetype i = 0; i < sunny.features().size(); i += 2) {
            const Feature &corner = sunny.features()[i];
            QVERIFY(corner.isConvexCorner() == (i % 4 == 0));
            convex += corner.isConvexCorner();
            concave += corner.isConcaveCorner();
        }
        QCOMPARE(convex, 8);
        QCOMPARE(concave, 8);
        const QRectF bounds = sunny.calculateBounds();
        // The larger side becomes 1; the other may be shorter, as the proportions are kept.
        QVERIFY(std::abs(std::max(bounds.width(), bounds.height()) - 1) < 1e-12);
    }

    void starArguments_data() {
        QTest::addColumn<double>("radius");
        QTest::addColumn<double>("innerRadius");
        QTest::addColumn<QString>("message");
        QTest::newRow("radius 0") << 0.0 << 0.5 << QStringLiteral("Star radii must both be greater than 0");
        QTest::newRow("inner radius negative") << 1.0 << -0.5 << QStringLiteral("Star radii must both be greater than 0");
        // Equal radii are refused too, so the inner one must be strictly smaller.
        QTest::newRow("inner equals outer") << 1.0 << 1.0 << QStringLiteral("innerRadius must be less than radius");
        QTest::newRow("inner beyond outer") << 1.0 << 1.5 << QStringLiteral("innerRadius must be less than radius");
        QTest::newRow("fine") << 1.0 << 0.8 << QString();
    }

    void starArguments() {
        QFETCH(double, radius);
        QFETCH(double, innerRadius);
        QFETCH(QString, message);
        // A row must either throw with exactly its message or, if nothing is thrown, carry no
        // message at all.
        try {
            const RoundedPolygon star = RoundedPolygonShapes::star(8, radius, innerRadius);
            QVERIFY(message.isEmpty());
            // Eight tips and eight notches make 16 corners, and each is followed by an edge.
            QCOMPARE(star.features().size(), 32);
        } catch (const std::invalid_argument &error) {
            QCOMPARE(QString::fromUtf8(error.what()), message);
        }
    }

    void pathOfCubics() {
        // No cubics give an empty path without even a starting point.
        QVERIFY(cubicsListToPath({}).isEmpty());
        const QList<Cubic> cubics = MaterialShapes::square().cubics();
        const QPainterPath path = cubicsListToPath(cubics);
        // One move to the start, then three elements for each cubic: two control points and the
        // end.
        QCOMPARE(path.elementCount(), 1 + 3 * cubics.size());
        QCOMPARE(path.elementAt(0).type, QPainterPath::MoveToElement);
        QCOMPARE(QPointF(path.elementAt(0)), cubics.first().anchor0());
        QCOMPARE(path.elementAt(1).type, QPainterPath::CurveToElement);
        // Elements 1 and 2 are the control points of the first cubic, so its end is element 3.
        QCOMPARE(QPointF(path.elementAt(3)), cubics.first().anchor1());
        // The path comes back to its starting point.
        QCOMPARE(path.currentPosition(), cubics.first().anchor0());
    }

    // Drawn into the largest square centred in the rectangle.
    void drawnInRectangle_data() {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<QRectF>("square");
        // The side is the shorter one, 50, and the 50 left over in width is split, which puts the
        // left edge at 25.
        QTest::newRow("wide") << QRectF(0, 0, 100, 50) << QRectF(25, 0, 50, 50);
        // The side is 30 and 40 is left over in height, so the top is 20 + 20 = 40.
        QTest::newRow("tall, moved") << QRectF(10, 20, 30, 70) << QRectF(10, 40, 30, 30);
        // A width of 0 shrinks the shape to the point (5, 25), halfway down the rectangle, and
        // must not produce invalid numbers.
        QTest::newRow("no area") << QRectF(5, 5, 0, 40) << QRectF(5, 25, 0, 0);
    }

    void drawnInRectangle() {
        QFETCH(QRectF, rect);
        QFETCH(QRectF, square);
        // The square preset fills the unit square, so the bounds of the drawn path are the target
        // square itself.
        const RoundedPolygonBorder border(MaterialShapes::square());
        const QRectF bounds = border.getOuterPath(rect).boundingRect();
        QVERIFY2(near(bounds.topLeft(), square.topLeft(), 1e-9) && near(bounds.bottomRight(), square.bottomRight(), 1e-9),
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(bounds.x()).arg(bounds.y()).arg(bounds.width()).arg(bounds.height())));
        // The text direction has no effect on the outline.
        QCOMPARE(border.getInnerPath(rect, Qt::RightToLeft), border.getInnerPath(rect));
    }

    void rotation() {
        // A triangle without symmetry, so turning the wrong way or mirroring would give other
        // points.
        const RoundedPolygon triangle = RoundedPolygon::fromVertices({{0, 0}, {4, 1}, {1, 3}}).normalized();
        const RoundedPolygonBorder plain(triangle);
        // The rotation is in radians.
        const RoundedPolygonBorder turned(triangle, triangle.cubics(), M_PI / 2);
        const QRectF rect(0, 0, 100, 50);
        const QList<QPointF> before = pathPoints(plain.getInnerPath(rect));
        const QList<QPointF> after = pathPoints(turned.getInnerPath(rect));
        QCOMPARE(after.size(), before.size());
        // A quarter turn clockwise on screen about the centre (50, 25).
        for (qsizetype i = 0; i < before.size(); ++i) {
            // A point right of the centre moves below it: (60, 25) goes to (50, 35).
            const QPointF expected(50 - (before[i].y() - 25), 25 + (before[i].x() - 50));
            QVERIFY(near(after[i], expected, 1e-9));
        }
    }

    void scaleAndNoOther() {
        const RoundedPolygonBorder border(MaterialShapes::sunny(), MaterialShapes::sunny().cubics(), 0.4);
        // The border has no size of its own, the rectangle gives it, so scaling changes nothing.
        QCOMPARE(border.scale(0.5), border);
        // Without another border to blend with, the border stays as it is, whatever t is.
        QCOMPARE(border.lerpTo(nullptr, 0.3), border);
        QCOMPARE(border.lerpFrom(nullptr, 0.3), border);
    }

    void lerpEnds_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        // The numbers index the presets array in lerpEnds: 0 circle, 1 square, 2 sunny.
        QTest::newRow("square to sunny") << 1 << 2;
        QTest::newRow("sunny to circle") << 2 << 0;
        QTest::newRow("circle to square") << 0 << 1;
    }

    // lerpTo(b, 0) draws this shape and lerpTo(b, 1) b's, both keeping this
    // polygon; lerpFrom on b gives the same outline, keeping b's polygon.
    void lerpEnds() {
        QFETCH(int, from);
        QFETCH(int, to);
        const RoundedPolygon *presets[] = {&MaterialShapes::circle(), &MaterialShapes::square(), &MaterialShapes::sunny()};
        // The rotations 0 and 1 are chosen so that the blended rotation equals t, which the loop
        // below checks directly.
        const RoundedPolygonBorder a(*presets[from], presets[from]->cubics(), 0);
        const RoundedPolygonBorder b(*presets[to], presets[to]->cubics(), 1);

        const RoundedPolygonBorder atStart = a.lerpTo(&b, 0);
        const RoundedPolygonBorder atEnd = a.lerpTo(&b, 1);
        QCOMPARE(atStart.polygon(), a.polygon());
        QCOMPARE(atEnd.polygon(), a.polygon());
        QVERIFY(shapecheck::largestDistanceTo(atStart.cubics(), a.cubics()) < 1e-3);
        QVERIFY(shapecheck::largestDistanceTo(atEnd.cubics(), b.cubics()) < 1e-3);
        // Both ends come from the same matching, so they have the same number of cubics.
        QCOMPARE(atStart.cubics().size(), atEnd.cubics().size());
        QCOMPARE(atStart.rotation(), 0.0);
        QCOMPARE(atEnd.rotation(), 1.0);

        for (double t : {0.0, 0.25, 0.5, 1.0, 1.1}) {
            const RoundedPolygonBorder forward = a.lerpTo(&b, t);
            const RoundedPolygonBorder backward = b.lerpFrom(&a, t);
            // t runs from `a` to `b` in both calls; only the border on which the call is made
            // differs.
            QCOMPARE(backward.cubics(), forward.cubics());
            QCOMPARE(backward.rotation(), forward.rotation());
            QCOMPARE(backward.polygon(), b.polygon());
            // At t = 1.1 the rotation goes past 1 as well, so it is not clamped.
            QCOMPARE(forward.rotation(), t);
        }
    }

    // At 1.1 (an elastic overshoot) the outline lies beyond the sunny one, on
    // the side away from the square.
    void overshoot() {
        const RoundedPolygonBorder square(MaterialShapes::square());
        const RoundedPolygonBorder sunny(MaterialShapes::sunny());
        const QList<Cubic> atOne = square.lerpTo(&sunny, 1).cubics();
        const QList<Cubic> atZero = square.lerpTo(&sunny, 0).cubics();
        const QList<Cubic> beyond = square.lerpTo(&sunny, 1.1).cubics();
        double moved = 0;
        for (qsizetype i = 0; i < beyond.size(); ++i) {
            for (int k = 0; k < 4; ++k) {
                // The whole way of this point from square to sunny; at 1.1 it must have gone a
                // tenth of that further.
                const QPointF way = atOne[i].points()[k] - atZero[i].points()[k];
                const QPointF past = beyond[i].points()[k] - atOne[i].points()[k];
                QVERIFY(near(past, way * 0.1, 1e-12));
                moved = std::max(moved, length(past));
            }
        }
        // If no point moved, the comparisons above would hold with zeros; this makes sure there is
        // a real movement.
        QVERIFY(moved > 0.01);
    }

    void equalityAndHash() {
        const RoundedPolygonBorder a(MaterialShapes::square());
        const RoundedPolygonBorder b(MaterialShapes::square());
        const RoundedPolygonBorder turned(MaterialShapes::square(), MaterialShapes::square().cubics(), 0.1);
        // Even at 0 the outline is the one cut for the morph, not the original list of cubics.
        const RoundedPolygonBorder morphed = a.lerpTo(&b, 0);
        QCOMPARE(a, b);
        QCOMPARE(qHash(a), qHash(b));
        QVERIFY(a != turned);
        QVERIFY(a != morphed); // the same shape, cut into other pieces
        // `a` and `b` count as one; the rotation and the different cubics keep the other two
        // apart.
        QCOMPARE(QSet<RoundedPolygonBorder>({a, b, turned, morphed}).size(), 3);
    }
};

QTEST_GUILESS_MAIN(TestPolygonBorder)
#include "tst_polygon_border.moc"
