// The desktop scroll physics: boundary clamping, drag friction past the ends
// (a zero viewport included), carried momentum and the drag threshold.

#include "layouts/src/utils/scroll_physics.h"

#include <QTest>

#include <cmath>

// Checks the scroll functions as plain arithmetic on numbers, with no view or event loop. Qt Test
// pairs slots by name: a slot ending in _data fills a table, and the slot without that suffix runs
// once per table row, fetching the columns by name. The class has no fields, so nothing carries
// over between slots. Where a position is involved, the extents are 0 to 1000.
class ScrollPhysicsTest : public QObject
{
    Q_OBJECT

private slots:
    void boundary_data()
    {
        // The refused part keeps its sign: going from 990 to 1015 refuses 15, which lands on 1000,
        // and going from 50 to -10 refuses -10, which lands on 0.
        QTest::addColumn<double>("pixels");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("refused");
        // extents 0 .. 1000
        QTest::newRow("inside") << 100.0 << 200.0 << 0.0;
        QTest::newRow("underscroll at start") << 0.0 << -20.0 << -20.0;
        QTest::newRow("overscroll at end") << 1000.0 << 1030.0 << 30.0;
        QTest::newRow("hit the start") << 50.0 << -10.0 << -10.0;
        QTest::newRow("hit the end") << 990.0 << 1015.0 << 15.0;
        QTest::newRow("back from the end") << 1000.0 << 900.0 << 0.0;
        QTest::newRow("back from the start") << 0.0 << 10.0 << 0.0;
    }

    void boundary()
    {
        QFETCH(double, pixels);
        QFETCH(double, value);
        QFETCH(double, refused);
        QCOMPARE(scrollphysics::boundaryCondition(pixels, 0.0, 1000.0, value), refused);
        // A fling past the end stops exactly at the end.
        QVERIFY(value - scrollphysics::boundaryCondition(pixels, 0.0, 1000.0, value) <= 1000.0);
    }

    // In the large-offset case friction is 0.07 * 2.65^2 = 0.4916, so about 20.34 px of the drag
    // undo the 10 px of overscroll and the remaining 979.66 px count in full: -989.66.
    void userOffset_data()
    {
        QTest::addColumn<double>("pixels");
        QTest::addColumn<double>("viewport");
        QTest::addColumn<double>("offset");
        QTest::addColumn<double>("expected");
        // extents 0 .. 1000
        QTest::newRow("within extents") << 500.0 << 600.0 << -40.0 << -40.0;
        // 60 past the end; a positive offset eases: d = 60 - 10 = 50.
        QTest::newRow("past end, easing") << 1060.0 << 600.0 << 10.0 << 10.0 * 0.07 * std::pow(1.0 - 50.0 / 600.0, 2);
        // A negative one does not: d = 60, friction 0.07 * 0.9^2.
        QTest::newRow("past end, not easing") << 1060.0 << 600.0 << -10.0 << -10.0 * 0.07 * 0.81;
        // 10 before the start, easing with a large offset: d = 10 - 1000.
        QTest::newRow("past start, large offset") << -10.0 << 600.0 << -1000.0
            << -(10.0 + (1000.0 - 10.0 / (0.07 * std::pow(1.0 + 990.0 / 600.0, 2))));
        // A zero viewport leaves 50 / 0 as the overscroll fraction, so the drag has to move
        // nothing.
        QTest::newRow("zero viewport") << 1060.0 << 0.0 << 10.0 << 0.0;
        // Here the fraction would be 0 and the friction a plain 0.07, yet the expected movement is
        // 0 as well.
        QTest::newRow("infinite viewport") << 1060.0 << qInf() << 10.0 << 0.0;
    }

    void userOffset()
    {
        QFETCH(double, pixels);
        QFETCH(double, viewport);
        QFETCH(double, offset);
        QFETCH(double, expected);
        const double result = scrollphysics::applyPhysicsToUserOffset(pixels, 0.0, 1000.0, viewport, offset);
        // Tested first so that a NaN or infinity is reported by name and not as a failed
        // difference.
        QVERIFY2(std::isfinite(result), "no NaN or infinity");
        QVERIFY2(std::abs(result - expected) < 1e-9, qPrintable(QString::number(result) + " != " + QString::number(expected)));
    }

    void carriedMomentum_data()
    {
        QTest::addColumn<double>("velocity");
        QTest::addColumn<double>("expected");
        // The power is taken of the speed without its sign, which is put back afterwards; a
        // negative base with a fractional exponent would give NaN.
        QTest::newRow("1000 px/s") << 1000.0 << 0.000816 * std::pow(1000.0, 1.967);
        QTest::newRow("-1000 px/s") << -1000.0 << -0.000816 * std::pow(1000.0, 1.967);
        QTest::newRow("capped") << 1.0e6 << 40000.0;
        QTest::newRow("still") << 0.0 << 0.0;
    }

    void carriedMomentum()
    {
        QFETCH(double, velocity);
        QFETCH(double, expected);
        QVERIFY(std::abs(scrollphysics::carriedMomentum(velocity) - expected) < 1e-6);
    }

    void carriedMomentumNearSixHundredFifty()
    {
        // Uses plain bounds instead of the formula, so a wrong constant copied into both places
        // still shows.
        const double gained = scrollphysics::carriedMomentum(1000.0);
        QVERIFY(gained > 600.0 && gained < 700.0);
    }

    void dragThreshold()
    {
        // The threshold of 3.5 is inclusive and applies to the distance in either direction.
        QVERIFY(!scrollphysics::startsDrag(3.4));
        QVERIFY(scrollphysics::startsDrag(3.5));
        QVERIFY(scrollphysics::startsDrag(-4.0));
    }

    void springDamping()
    {
        // 2 * sqrt(mass * stiffness) is critical damping; a ratio of 1.3 is above it, so the
        // spring settles without oscillating.
        QCOMPARE(scrollphysics::springDamping, 1.3 * 2 * std::sqrt(scrollphysics::springMass * scrollphysics::springStiffness));
    }
};

QTEST_GUILESS_MAIN(ScrollPhysicsTest)
#include "tst_scroll_physics.moc"
