// The container transition's timings as tables: the three-part sequences and
// their mirror images, the curve, the scrim and the rectangle.

#include "app/utils/widgets/container_transition.h"

#include <QTest>

class TestContainerTransition : public QObject
{
    Q_OBJECT

private slots:
    void sequence_data()
    {
        QTest::addColumn<double>("t");
        QTest::addColumn<bool>("mirrored");
        QTest::addColumn<double>("value");
        QTest::newRow("start") << 0.0 << false << 0.0;
        QTest::newRow("held") << 0.2 << false << 0.0;
        // The change fills the stretch from 0.2 to 0.4, so 0.3 gives (0.3 − 0.2) / 0.2 = 0.5.
        QTest::newRow("half way") << 0.3 << false << 0.5;
        QTest::newRow("changed") << 0.4 << false << 1.0;
        QTest::newRow("end") << 1.0 << false << 1.0;
        // Mirrored (a close, t falling): the page stays until 0.8 and is
        // gone below 0.6.
        QTest::newRow("mirrored high") << 0.9 << true << 1.0;
        QTest::newRow("mirrored 0.8") << 0.8 << true << 1.0;
        // The mirrored value is 1 − sequence(1 − t): for 0.7 that is 1 − sequence(0.3) = 0.5.
        QTest::newRow("mirrored half") << 0.7 << true << 0.5;
        QTest::newRow("mirrored 0.6") << 0.6 << true << 0.0;
        // Progress outside 0 to 1 takes the value of the nearer end.
        QTest::newRow("below 0") << -1.0 << false << 0.0;
        QTest::newRow("above 1") << 2.0 << true << 1.0;
    }
    void sequence()
    {
        QFETCH(double, t);
        QFETCH(bool, mirrored);
        QFETCH(double, value);
        // An absolute tolerance, since fractions such as 0.3 have no exact binary form and several
        // expected values are 0.
        QVERIFY(qAbs(ContainerTransition::sequence(t, mirrored) - value) < 1e-9);
    }

    // The curve runs from 0 to 1 without going back; the mirror image is
    // 1 − curve(1 − t), slow at the start instead of the end.
    void curve()
    {
        QCOMPARE(ContainerTransition::curve(0), 0.0);
        QCOMPARE(ContainerTransition::curve(1), 1.0);
        // Equal neighbours pass; only a step backwards fails.
        double last = 0;
        for (int i = 1; i <= 100; ++i) {
            const double value = ContainerTransition::curve(i / 100.0);
            QVERIFY(value >= last);
            last = value;
        }
        QVERIFY(ContainerTransition::curve(0.5) > 0.5);
        QVERIFY(ContainerTransition::curve(0.5, true) < 0.5);
        QVERIFY(qAbs(ContainerTransition::curve(0.3, true) - (1 - ContainerTransition::curve(0.7))) < 1e-9);
    }

    void scrim()
    {
        QCOMPARE(ContainerTransition::scrim(0, false), 0.0);
        // The scrim rises to 0.54: half of it is there at 0.1, all of it by 0.5. Mirrored, 0.5
        // gives just half, 0.27.
        QVERIFY(qAbs(ContainerTransition::scrim(0.1, false) - 0.27) < 1e-9);
        QVERIFY(qAbs(ContainerTransition::scrim(0.5, false) - 0.54) < 1e-9);
        QVERIFY(qAbs(ContainerTransition::scrim(0.5, true) - 0.27) < 1e-9);
        QCOMPARE(ContainerTransition::scrim(0, true), 0.0);
    }

    void rect()
    {
        const QRectF tile(10, 20, 148, 212);
        const QRectF page(0, 0, 412, 915);
        QCOMPARE(ContainerTransition::rectAt(tile, page, 0), tile);
        QCOMPARE(ContainerTransition::rectAt(tile, page, 1), page);
        const QRectF mid = ContainerTransition::rectAt(tile, page, 0.5);
        // Position and size are interpolated separately: x (10 + 0) / 2 = 5, y (20 + 0) / 2 = 10,
        // width (148 + 412) / 2 = 280, height (212 + 915) / 2 = 563.5.
        QCOMPARE(mid, QRectF(5, 10, 280, 563.5));
        QVERIFY(ContainerTransition::usable(tile));
        // A rectangle with no width or an infinite one cannot be a start or end of the transition.
        QVERIFY(!ContainerTransition::usable(QRectF(0, 0, 0, 100)));
        QVERIFY(!ContainerTransition::usable(QRectF(0, 0, qInf(), 100)));
    }
};

// The tests here are pure arithmetic, so no application object is made; a test that needs the
// event loop would need another main macro.
QTEST_APPLESS_MAIN(TestContainerTransition)
#include "tst_container_transition.moc"
