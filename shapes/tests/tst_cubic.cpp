// Cubic segments and the vector helpers.

#include "shape_checks.h"
#include "shapes/shapes/cubic.h"
#include "shapes/shapes/utils.h"

#include <QSet>
#include <QTest>

#include <cmath>

using shapes::Cubic;
using shapecheck::near;

// Qt Test calls each private slot as a test, and a slot whose name ends in _data first fills the
// table whose rows the matching test fetches one by one. The expected values are written out by
// hand or derived from a second Cubic operation, so a failure points to one operation.
class TestCubic : public QObject {
    Q_OBJECT

private slots:
    void straightLine() {
        const Cubic line = Cubic::straightLine({0, 0}, {3, 6});
        // The control points sit at one third and two thirds of the way: a third of (3, 6) is (1,
        // 2).
        QVERIFY(near(line.control0(), {1, 2}));
        QVERIFY(near(line.control1(), {2, 4}));
        QCOMPARE(line.anchor0(), QPointF(0, 0));
        QCOMPARE(line.anchor1(), QPointF(3, 6));
    }

    void circularArc_data() {
        QTest::addColumn<QPointF>("centre");
        QTest::addColumn<QPointF>("start");
        QTest::addColumn<QPointF>("end");
        QTest::addColumn<QPointF>("control0");
        QTest::addColumn<QPointF>("control1");
        // How far each control point lies from its anchor, along the tangent, for a quarter circle
        // of radius 1. All rows use radius 1, so the same k serves each of them.
        const double k = 0.5522847498307935;
        // Turning clockwise on screen (y down) and counter-clockwise.
        QTest::newRow("quarter, clockwise") << QPointF(0, 0) << QPointF(1, 0) << QPointF(0, 1) << QPointF(1, k)
                                            << QPointF(k, 1);
        // The mirror image of the first row in the x axis: the end and both control points change
        // the sign of y.
        QTest::newRow("quarter, counter-clockwise")
            << QPointF(0, 0) << QPointF(1, 0) << QPointF(0, -1) << QPointF(1, -k) << QPointF(k, -1);
        // The start is straight above the centre and the end to its right, so the turn is
        // clockwise. The first control point moves right from (5, 4) by k, the second up from (6,
        // 5) by k.
        QTest::newRow("quarter, moved centre")
            << QPointF(5, 5) << QPointF(5, 4) << QPointF(6, 5) << QPointF(5 + k, 4) << QPointF(6, 5 - k);
    }

    void circularArc() {
        QFETCH(QPointF, centre);
        QFETCH(QPointF, start);
        QFETCH(QPointF, end);
        QFETCH(QPointF, control0);
        QFETCH(QPointF, control1);
        // The direction of the turn is not passed in; it has to follow from where start and end
        // lie around the centre.
        const Cubic arc = Cubic::circularArc(centre, start, end);
        QCOMPARE(arc.anchor0(), start);
        QCOMPARE(arc.anchor1(), end);
        QVERIFY2(near(arc.control0(), control0, 1e-12), qPrintable(arc.toString()));
        QVERIFY2(near(arc.control1(), control1, 1e-12), qPrintable(arc.toString()));
        // The midpoint lies on the circle (the approximation's error is tiny).
        const QPointF middle = arc.pointOnCurve(0.5) - centre;
        // Compares with 1 because each row has radius 1; a row with another radius would need its
        // own value here.
        QVERIFY(std::abs(std::hypot(middle.x(), middle.y()) - 1) < 3e-4);
    }

    void circularArcOfNearDirectionsIsStraight_data() {
        QTest::addColumn<double>("degrees");
        QTest::addColumn<bool>("straight");
        QTest::newRow("2 degrees") << 2.0 << true;    // cos 0.99939 > 0.999
        QTest::newRow("2.5 degrees") << 2.5 << true;  // cos 0.99905
        QTest::newRow("3 degrees") << 3.0 << false;   // cos 0.99863
        QTest::newRow("90 degrees") << 90.0 << false;
    }

    // Fixes the angle below which an arc is replaced by a line. Start and end both lie on the unit
    // circle, so the cosine of the angle between their directions is simply the x of `end`.
    void circularArcOfNearDirectionsIsStraight() {
        QFETCH(double, degrees);
        QFETCH(bool, straight);
        const double a = degrees * M_PI / 180;
        const QPointF end(std::cos(a), std::sin(a));
        const Cubic arc = Cubic::circularArc({0, 0}, {1, 0}, end);
        // Compares two booleans, so the test fails both when a small arc stays curved and when a
        // larger one is flattened.
        QCOMPARE(arc == Cubic::straightLine({1, 0}, end), straight);
    }

    // A start or end point on the centre gives no direction to turn from: the
    // arc degrades to a straight line instead of non-finite control points.
    void circularArcWithoutRadius_data() {
        QTest::addColumn<QPointF>("centre");
        QTest::addColumn<QPointF>("start");
        QTest::addColumn<QPointF>("end");
        QTest::newRow("start on centre") << QPointF(1, 1) << QPointF(1, 1) << QPointF(2, 3);
        QTest::newRow("end on centre") << QPointF(1, 1) << QPointF(0, 5) << QPointF(1, 1);
        QTest::newRow("both on centre") << QPointF(1, 1) << QPointF(1, 1) << QPointF(1, 1);
    }

    void circularArcWithoutRadius() {
        QFETCH(QPointF, centre);
        QFETCH(QPointF, start);
        QFETCH(QPointF, end);
        const Cubic arc = Cubic::circularArc(centre, start, end);
        // Checked before the comparison so that a non-finite coordinate is reported together with
        // the arc's text.
        QVERIFY2(shapecheck::allFinite({arc}), qPrintable(arc.toString()));
        QCOMPARE(arc, Cubic::straightLine(start, end));
    }

    void zeroLength_data() {
        QTest::addColumn<QPointF>("anchor1");
        QTest::addColumn<bool>("zero");
        QTest::newRow("same point") << QPointF(1, 2) << true;
        // Each coordinate is off by 0.00009, though the straight distance is about 0.00013. The
        // row therefore expects the limit to apply to x and y separately, not to the distance.
        QTest::newRow("closer than 0.0001") << QPointF(1.00009, 2.00009) << true;
        QTest::newRow("0.0002 off in x") << QPointF(1.0002, 2) << false;
        // Together with the row before, this shows that one axis beyond the limit is enough, and
        // in either direction.
        QTest::newRow("0.0002 off in y") << QPointF(1, 1.9998) << false;
    }

    void zeroLength() {
        QFETCH(QPointF, anchor1);
        QFETCH(bool, zero);
        // Far-away control points are not looked at.
        const Cubic c({1, 2}, {50, -40}, {-30, 70}, anchor1);
        QCOMPARE(c.zeroLength(), zero);
        const QRectF bounds = c.calculateBounds();
        if (zero) {
            // For a segment of no length the bounds shrink to the first anchor, even though the
            // control points lie as far out as (50, -40) and (-30, 70).
            QCOMPARE(bounds.topLeft(), QPointF(1, 2));
            QCOMPARE(bounds.bottomRight(), QPointF(1, 2));
        } else {
            // The left edge comes from control1, the top from control0; likewise the right from
            // control0 and the bottom from control1. The bounds are thus those of the four points,
            // not of the curve itself.
            QCOMPARE(bounds.topLeft(), QPointF(-30, -40));
            QCOMPARE(bounds.bottomRight(), QPointF(50, 70));
        }
    }

    void boundsOfArcHoldTheControlPoints() {
        const Cubic arc = Cubic::circularArc({0, 0}, {1, 0}, {0, 1});
        const QRectF bounds = arc.calculateBounds();
        // The controls stick out of the arc: the arc itself stays inside radius 1.
        QCOMPARE(bounds.left(), 0.0);
        QCOMPARE(bounds.top(), 0.0);
        QCOMPARE(bounds.right(), 1.0);
        QCOMPARE(bounds.bottom(), 1.0);
        // The corner (1, 1) is about 1.41 from the centre, so the box reaches well outside the
        // circle the arc follows.
        const QPointF corner(bounds.right(), bounds.bottom());
        QVERIFY(std::hypot(corner.x(), corner.y()) > 1);
        // control0 is about (1, 0.55), some 1.14 from the centre.
        QVERIFY(std::hypot(arc.control0().x(), arc.control0().y()) > 1);
    }

    void splitOfStraightLine_data() {
        QTest::addColumn<QPointF>("start");
        QTest::addColumn<QPointF>("end");
        QTest::newRow("horizontal") << QPointF(0, 0) << QPointF(4, 0);
        QTest::newRow("slanted") << QPointF(-1, 2) << QPointF(5, -7);
    }

    // Halving a straight cubic must give two straight cubics whose control points again lie at
    // thirds, so all four points of each half are compared with a freshly built line.
    void splitOfStraightLine() {
        QFETCH(QPointF, start);
        QFETCH(QPointF, end);
        // For the horizontal row the halves run from (0, 0) to (2, 0) and from (2, 0) to (4, 0).
        const auto [first, second] = Cubic::straightLine(start, end).split(0.5);
        const QPointF middle = (start + end) / 2;
        QVERIFY(near(first.anchor1(), middle, 1e-12));
        QCOMPARE(first.anchor1(), second.anchor0());
        const Cubic firstLine = Cubic::straightLine(start, middle);
        const Cubic secondLine = Cubic::straightLine(middle, end);
        for (int i = 0; i < 4; ++i) {
            QVERIFY2(near(first.points()[i], firstLine.points()[i], 1e-12), qPrintable(first.toString()));
            QVERIFY2(near(second.points()[i], secondLine.points()[i], 1e-12), qPrintable(second.toString()));
        }
    }

    // Uses a curve without symmetry, so swapped halves or a t counted from the wrong end would
    // show.
    void splitMeetsOnTheCurve() {
        const Cubic c({0, 0}, {1, 3}, {4, -2}, {5, 1});
        for (double t : {0.1, 0.37, 0.8}) {
            const auto [first, second] = c.split(t);
            QVERIFY(near(first.anchor1(), c.pointOnCurve(t), 1e-12));
            // Each half has its own parameter from 0 to 1. With t = 0.8, the middle of the first
            // half is the whole curve at 0.4.
            QVERIFY(near(first.pointOnCurve(0.5), c.pointOnCurve(t / 2), 1e-12));
            // The second half covers t to 1, so for t = 0.8 its middle is the whole curve at 0.9.
            QVERIFY(near(second.pointOnCurve(0.5), c.pointOnCurve(t + (1 - t) / 2), 1e-12));
        }
    }

    void reverseTwice() {
        const Cubic c({0, 0}, {1, 3}, {4, -2}, {5, 1});
        // Reversing swaps the anchors and also the control points; swapping the anchors alone
        // would change the curve's shape.
        QCOMPARE(c.reverse().anchor0(), c.anchor1());
        QCOMPARE(c.reverse().control0(), c.control1());
        QVERIFY(c.reverse() != c);
        QCOMPARE(c.reverse().reverse(), c);
    }

    void transformAndScale() {
        const Cubic c({1, 2}, {3, 4}, {5, 6}, {7, 8});
        // Scaling is about the origin and applies to all four points.
        QCOMPARE(c * 2, Cubic({2, 4}, {6, 8}, {10, 12}, {14, 16}));
        // The function is applied to each point in turn: (1, 2) becomes (2, -1). The mapping is a
        // quarter turn, so a swap of x and y or a lost sign would be noticed.
        QCOMPARE(c.transformed([](QPointF p) { return QPointF(p.y(), -p.x()); }),
                 Cubic({2, -1}, {4, -3}, {6, -5}, {8, -7}));
        QCOMPARE(c.control0X(), 3.0);
        QCOMPARE(c.control0Y(), 4.0);
        QCOMPARE(c.control1X(), 5.0);
        QCOMPARE(c.control1Y(), 6.0);
    }

    void equalityHashAndText() {
        const Cubic a({1, 2}, {3, 4}, {5, 6}, {7, 8.5});
        const Cubic b({1, 2}, {3, 4}, {5, 6}, {7, 8.5});
        // Differs from `a` in a single coordinate by 0.000001, which must already count as a
        // different cubic.
        const Cubic c({1, 2}, {3, 4}, {5, 6.000001}, {7, 8.5});
        QCOMPARE(a, b);
        QCOMPARE(qHash(a), qHash(b));
        QVERIFY(a != c);
        // `a` and `b` fall together while `c` stays apart. The set relies on equal cubics having
        // equal hashes.
        QCOMPARE(QSet<Cubic>({a, b, c}).size(), 2);
        QCOMPARE(a.toString(), QStringLiteral("Cubic((1, 2), (3, 4), (5, 6), (7, 8.5))"));
    }

    void vectorHelpers_data() {
        QTest::addColumn<QPointF>("a");
        QTest::addColumn<QPointF>("b");
        QTest::addColumn<bool>("clockwise");
        // y points down: from right to down is a clockwise turn on screen.
        QTest::newRow("right then down") << QPointF(1, 0) << QPointF(0, 1) << true;
        QTest::newRow("right then up") << QPointF(1, 0) << QPointF(0, -1) << false;
        // Parallel vectors turn neither way, and that counts as not clockwise.
        QTest::newRow("same direction") << QPointF(1, 1) << QPointF(2, 2) << false;
    }

    void vectorHelpers() {
        QFETCH(QPointF, a);
        QFETCH(QPointF, b);
        QFETCH(bool, clockwise);
        QCOMPARE(shapes::clockwise(a, b), clockwise);
        const QPointF unit = shapes::directionVector(a);
        // The row (1, 1) is the one that needs scaling, to about (0.71, 0.71); the vector (1, 0)
        // already has length 1.
        QVERIFY(std::abs(std::hypot(unit.x(), unit.y()) - 1) < 1e-15);
        // With y down this is a clockwise quarter turn: right, (1, 0), becomes down, (0, 1).
        QCOMPARE(shapes::rotate90(a), QPointF(-a.y(), a.x()));
        QCOMPARE(shapes::dotProduct(a, shapes::rotate90(a)), 0.0);
    }
};

// The tests need no window system, so a core application is enough. The moc file is included after
// it because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestCubic)
#include "tst_cubic.moc"
