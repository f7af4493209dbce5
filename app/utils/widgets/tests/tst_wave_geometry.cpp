// The wave seek slider's arithmetic: the points of one wavelength, the played
// fraction it shows and the position a release reports.

#include "app/utils/widgets/wave_geometry.h"

#include <QTest>

#include <cmath>

// Qt Test pairs slots by name: flatAndEmptyPaths_data() fills a table and flatAndEmptyPaths() runs
// once for each of its rows. The functions under test are static, so no SinePainter object is
// made.
class WaveGeometryTest : public QObject
{
    Q_OBJECT

private slots:
    void oneWavelength()
    {
        const auto points = SinePainter::calculatePath(1.12, 7.0 / 3.0, 28, 28);
        // Points lie at x = 0, 1.12, ... 25 * 1.12 = 28, which makes 26. The next x, 26 * 1.12 =
        // 29.12, equals the loop's bound width + step, so the count depends on how repeated
        // addition rounds there: another step, width or way of summing can change it.
        QCOMPARE(points.size(), 26);
        QCOMPARE(points.first(), QPointF(0, 14));
        // The last point closes the wavelength, so that tiles join.
        QVERIFY(std::abs(points.last().x() - 28) < 1e-9);
        QVERIFY(std::abs(points.last().y() - 14) < 1e-6);
        // A quarter wavelength in: the crest, one amplitude below the middle
        // line in y (sin is positive there).
        const auto crest = std::max_element(points.cbegin(), points.cend(),
                                            [](QPointF a, QPointF b) { return a.y() < b.y(); });
        // No point sits exactly on the crest at x = 7. The nearest, x = 6.72, reaches sin(0.24 * 2
        // pi) = 0.998 of the amplitude, about 0.005 short, which the tolerance allows.
        QVERIFY(std::abs(crest->y() - (14 + 7.0 / 3.0)) < 0.05);
        QVERIFY(crest->x() > 5 && crest->x() < 9);
    }

    void flatAndEmptyPaths_data()
    {
        QTest::addColumn<double>("step");
        QTest::addColumn<double>("amplitude");
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("count");
        QTest::newRow("flat") << 1.12 << 0.0 << 28.0 << 26;
        QTest::newRow("zero width") << 1.12 << 2.0 << 0.0 << 0;
        QTest::newRow("zero step") << 0.0 << 2.0 << 28.0 << 0;
        // NaN > 0 is false, so a guard written as !(width > 0) turns it away.
        QTest::newRow("NaN width") << 1.12 << 2.0 << double(NAN) << 0;
    }
    void flatAndEmptyPaths()
    {
        QFETCH(double, step);
        QFETCH(double, amplitude);
        QFETCH(double, width);
        QFETCH(int, count);
        const auto points = SinePainter::calculatePath(step, amplitude, width, 28);
        QCOMPARE(points.size(), count);
        // Only the flat row has points to visit; the others loop over an empty list.
        for (const auto &point : points)
            QCOMPARE(point.y(), amplitude == 0 ? 14.0 : point.y());
    }

    void fraction_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("max");
        QTest::addColumn<bool>("dragging");
        QTest::addColumn<double>("dragValue");
        QTest::addColumn<double>("expected");
        QTest::newRow("half") << 50.0 << 100.0 << false << 0.0 << 0.5;
        QTest::newRow("value 0") << 0.0 << 100.0 << false << 0.0 << 0.0;
        // A value of 0 is answered before dragging is looked at, so the drag at 70 does not show.
        QTest::newRow("value 0 while dragging") << 0.0 << 100.0 << true << 70.0 << 0.0;
        QTest::newRow("dragging shows the drag") << 10.0 << 100.0 << true << 70.0 << 0.7;
        QTest::newRow("beyond max") << 150.0 << 100.0 << false << 0.0 << 1.0;
        QTest::newRow("drag left of the bar") << 10.0 << 100.0 << true << -30.0 << 0.0;
        QTest::newRow("max 0") << 10.0 << 0.0 << false << 0.0 << 0.0;
        QTest::newRow("NaN value") << double(NAN) << 100.0 << false << 0.0 << 0.0;
    }
    void fraction()
    {
        QFETCH(double, value);
        QFETCH(double, max);
        QFETCH(bool, dragging);
        QFETCH(double, dragValue);
        QFETCH(double, expected);
        QCOMPARE(SinePainter::fraction(value, max, dragging, dragValue), expected);
    }

    void release_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("max");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("middle") << 100.0 << 200.0 << 60000.0 << QVariant(30000.0);
        QTest::newRow("left of the bar") << -20.0 << 200.0 << 60000.0 << QVariant(0.0);
        // 250 / 200 * 60000 = 75000, cut to max.
        QTest::newRow("right of the bar") << 250.0 << 200.0 << 60000.0 << QVariant(60000.0);
        // QVariant() is invalid and differs from QVariant(0.0), which is a real seek to the start.
        QTest::newRow("unknown length") << 100.0 << 200.0 << 0.0 << QVariant();
        QTest::newRow("no width") << 0.0 << 0.0 << 60000.0 << QVariant();
        QTest::newRow("NaN x") << double(NAN) << 200.0 << 60000.0 << QVariant();
    }
    void release()
    {
        QFETCH(double, x);
        QFETCH(double, width);
        QFETCH(double, max);
        QFETCH(QVariant, expected);
        QCOMPARE(SinePainter::positionAt(x, width, max), expected);
    }
};

// Runs on a QCoreApplication, since the arithmetic needs no display.
QTEST_GUILESS_MAIN(WaveGeometryTest)
#include "tst_wave_geometry.moc"
