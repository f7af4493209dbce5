// The release decisions of the queue panel and the mini player, as tables.

#include "app/utils/panels/sheet_rules.h"

#include <QTest>

#include <cmath>
#include <limits>

using sheets::MiniPlayerTarget;
using sheets::PanelRelease;

// QTest stores table columns by metatype, so both enums are declared as such, at global scope as
// the macro demands.
Q_DECLARE_METATYPE(PanelRelease::Kind)
Q_DECLARE_METATYPE(MiniPlayerTarget)

class TestSheetRules : public QObject
{
    Q_OBJECT

private slots:
    // Each row is released with a range of 500, the value passed in panelRelease() below; the
    // expected velocities are worked out for it.
    void panelRelease_data()
    {
        QTest::addColumn<double>("position");
        QTest::addColumn<bool>("animating");
        QTest::addColumn<bool>("scrolling");
        QTest::addColumn<double>("velocityY");
        QTest::addColumn<PanelRelease::Kind>("kind");
        QTest::addColumn<double>("velocity");
        const double range = 500;
        Q_UNUSED(range);
        // Exactly at flingSpeed, which counts as a fling: 365 / 500 = 0.73. The position of 0.3
        // plays no part.
        QTest::newRow("365 up flings open") << 0.3 << false << false << -365.0 << PanelRelease::Fling << 0.73;
        QTest::newRow("365 down flings shut") << 0.7 << false << false << 365.0 << PanelRelease::Fling << -0.73;
        // One below the threshold, so the position decides: 0.3 is nearer to closed, although the
        // pointer was moving up.
        QTest::newRow("364 snaps") << 0.3 << false << false << -364.0 << PanelRelease::Close << 0.0;
        QTest::newRow("half closes") << 0.5 << false << false << 0.0 << PanelRelease::Close << 0.0;
        // 0.51 is more than the remaining 0.49, so the tie rule of the row above no longer
        // applies.
        QTest::newRow("0.51 opens") << 0.51 << false << false << 0.0 << PanelRelease::Open << 0.0;
        // Fast enough for a fling, which shows that the list's claim on the gesture is checked
        // before the speed.
        QTest::newRow("open list scrolled") << 1.0 << false << true << -2000.0 << PanelRelease::Nothing << 0.0;
        // The same position without scrolling gets past that check and snaps to the end it is
        // already at.
        QTest::newRow("open, panel dragged") << 1.0 << false << false << 0.0 << PanelRelease::Open << 0.0;
        // A running animation wins over a speed far above flingSpeed.
        QTest::newRow("animating") << 0.4 << true << false << 3000.0 << PanelRelease::Nothing << 0.0;
        // The invalid velocity is ignored rather than making the release do nothing; 0.7 is nearer
        // to open.
        QTest::newRow("not a number snaps") << 0.7 << false << false << std::nan("") << PanelRelease::Open << 0.0;
    }
    void panelRelease()
    {
        QFETCH(double, position);
        QFETCH(bool, animating);
        QFETCH(bool, scrolling);
        QFETCH(double, velocityY);
        QFETCH(PanelRelease::Kind, kind);
        QFETCH(double, velocity);
        const PanelRelease release = sheets::panelRelease(position, animating, scrolling, velocityY, 500);
        QCOMPARE(release.kind, kind);
        // The velocity comes from a division, so it is compared within a tolerance; snaps and
        // ignored releases must report 0.
        QVERIFY(std::abs(release.velocity - velocity) < 1e-9);
    }

    // Equal or crossed limits build no panel, and a drag never divides by
    // their difference.
    void panelLimits_data()
    {
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<bool>("buildable");
        QTest::newRow("equal") << 300.0 << 300.0 << false;
        // The heights do differ, but by less than the pixel the drag needs as a divisor.
        QTest::newRow("half a pixel") << 300.0 << 300.5 << false;
        QTest::newRow("one pixel") << 300.0 << 301.0 << true;
        // The difference is -100, which must be refused just like 0.
        QTest::newRow("crossed") << 400.0 << 300.0 << false;
        QTest::newRow("usual") << 230.0 << 843.0 << true;
        QTest::newRow("not a number") << std::nan("") << 843.0 << false;
    }
    void panelLimits()
    {
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        QFETCH(bool, buildable);
        QCOMPARE(sheets::panelBuildable(minimum, maximum), buildable);
        // The drag is tried even for limits that build no panel: a range below 1, or one that is
        // no number, must leave the position at 0.5. With one pixel, 0.5 - 10 / 1 is clamped to 0.
        const double dragged = sheets::panelDragged(0.5, 10, maximum - minimum);
        QVERIFY(std::isfinite(dragged));
        QVERIFY(dragged >= 0 && dragged <= 1);
    }

    // Also covers the ordinary drag: moving up 100 of 500 pixels adds 0.2 to the position, and the
    // last two cases run past 1 and 0 and are clamped.
    void panelMinimumHeight()
    {
        QCOMPARE(sheets::panelMinimumHeight(230), 230.0);
        QCOMPARE(sheets::panelMinimumHeight(-10), 0.0);
        QCOMPARE(sheets::panelMinimumHeight(std::nan("")), 0.0);
        QCOMPARE(sheets::panelDragged(0.2, -100, 500), 0.4);
        QCOMPARE(sheets::panelDragged(0.9, -100, 500), 1.0);
        QCOMPARE(sheets::panelDragged(0.1, 100, 500), 0.0);
    }

    // Here rows counts everything in the list, the mix row included where there is one, and sets
    // the content height; index counts items without the mix row.
    void panelJump_data()
    {
        QTest::addColumn<qint64>("index");
        QTest::addColumn<QVariant>("mix");
        QTest::addColumn<int>("rows");
        QTest::addColumn<double>("offset");
        // 73 per row, a view of 730 (10 rows).
        QTest::newRow("mix off") << qint64(7) << QVariant() << 201 << 8.0 * 73;
        // Item 2 stands above the mix row, so its own row is still 2 and the list opens at row 3.
        QTest::newRow("before the mix") << qint64(2) << QVariant(5) << 201 << 3.0 * 73;
        // An index equal to the mix offset already lies below the mix row: item 5 is in row 6, and
        // row 7 comes to the top.
        QTest::newRow("at the mix") << qint64(5) << QVariant(5) << 201 << 7.0 * 73;
        QTest::newRow("index 150 of 200") << qint64(150) << QVariant() << 201 << 151.0 * 73;
        // Row 200 is wanted at the top, but 201 rows less the 10 in view leave 191 as the furthest
        // start.
        QTest::newRow("index 199 of 200: the end") << qint64(199) << QVariant() << 201 << 191.0 * 73;
        // Four rows take 292 pixels of a 730 pixel view, so there is nothing to scroll.
        QTest::newRow("short list") << qint64(1) << QVariant() << 4 << 0.0;
        // A long list must give the exact offset, 3,650,073, with no loss in the arithmetic.
        QTest::newRow("50,000 of 100,000") << qint64(50000) << QVariant() << 100001 << 50001.0 * 73;
    }
    void panelJump()
    {
        QFETCH(qint64, index);
        QFETCH(QVariant, mix);
        QFETCH(int, rows);
        QFETCH(double, offset);
        std::optional<qint64> mixOffset;
        // An empty QVariant stands for no mix, as it does in SheetRules::panelJumpOffset.
        if (mix.isValid())
            mixOffset = mix.toLongLong();
        QCOMPARE(sheets::panelJumpOffset(index, mixOffset, 73, rows * 73.0, 730), offset);
    }

    // The speed counts the drag's updates; its sign compares the drag height
    // less the product of the two heights with the start height.
    void miniPlayerSpeed_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("height");
        QTest::addColumn<int>("updates");
        QTest::addColumn<double>("speed");
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("1 update") << 64.0 << 300.0 << 1 << 100.0;
        QTest::newRow("2 updates") << 64.0 << 300.0 << 2 << 50.0;
        // Must be exactly 4, since the snap fraction changes just above that value.
        QTest::newRow("25 updates") << 914.0 << 300.0 << 25 << 4.0;
        QTest::newRow("ended at 0.5 px") << 914.0 << 0.5 << 10 << 10.0;
        // -1 + 914 = 913 is still below the start of 914, so the sign is positive.
        QTest::newRow("ended at -1.0 px") << 914.0 << -1.0 << 10 << 10.0;
        // -1.002 + 915.828 = 914.826 is no longer below 914, so the sign turns a hair further
        // down.
        QTest::newRow("ended at -1.002 px") << 914.0 << -1.002 << 10 << -10.0;
        // With a start of 0 the product vanishes and the test is height < 0: 150 gives the
        // negative sign, -10 in the next row the positive one.
        QTest::newRow("started at 0, ended above") << 0.0 << 150.0 << 4 << -25.0;
        QTest::newRow("started at 0, ended below") << 0.0 << -10.0 << 4 << 25.0;
        // 64 - 4096 is below 64, hence plus infinity; in the next row 0 < 0 is false, hence minus
        // infinity.
        QTest::newRow("no update") << 64.0 << 64.0 << 0 << inf;
        QTest::newRow("no update, the other sign") << 0.0 << 0.0 << 0 << -inf;
    }
    void miniPlayerSpeed()
    {
        QFETCH(double, start);
        QFETCH(double, height);
        QFETCH(int, updates);
        QFETCH(double, speed);
        QCOMPARE(sheets::miniPlayerReleaseSpeed(start, height, updates), speed);
    }

    // Each limit belongs to the slower band, so 4, 9 and 50 are tried together with a value just
    // above them.
    void miniPlayerSnapFraction()
    {
        const double inf = std::numeric_limits<double>::infinity();
        QCOMPARE(sheets::miniPlayerSnapFraction(-inf), 0.2);
        QCOMPARE(sheets::miniPlayerSnapFraction(-100), 0.2);
        QCOMPARE(sheets::miniPlayerSnapFraction(4), 0.2);
        QCOMPARE(sheets::miniPlayerSnapFraction(4.01), 0.08);
        QCOMPARE(sheets::miniPlayerSnapFraction(9), 0.08);
        QCOMPARE(sheets::miniPlayerSnapFraction(9.01), 0.01);
        QCOMPARE(sheets::miniPlayerSnapFraction(50), 0.01);
        QCOMPARE(sheets::miniPlayerSnapFraction(50.01), 0.005);
        QCOMPARE(sheets::miniPlayerSnapFraction(inf), 0.005);
    }

    // Minimum 64, maximum 914 (a range of 850); the drag's updates make its
    // snap fraction: 0 or 1 update 0.005, 2 to 11 0.01, 12 to 24 0.08, 25 or
    // more 0.2.
    void miniPlayerRelease_data()
    {
        // The rows come in pairs on either side of a threshold, so a wrong fraction or a swapped
        // comparison fails at least one of them.
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("height");
        QTest::addColumn<int>("updates");
        QTest::addColumn<MiniPlayerTarget>("target");
        const double min = 64;
        const double max = 914;
        // Turns a fraction of the range into a height: 0.21 gives 64 + 178.5 = 242.5.
        const auto at = [&](double fraction) { return min + 850 * fraction; };
        const auto Min = MiniPlayerTarget::Min;
        const auto Max = MiniPlayerTarget::Max;
        // From the minimum: the sheet must end above the snap fraction.
        QTest::newRow("min, 25 updates, to 19 %") << min << at(0.19) << 25 << Min;
        QTest::newRow("min, 25 updates, to 21 %") << min << at(0.21) << 25 << Max;
        QTest::newRow("min, 40 updates, to 21 %") << min << at(0.21) << 40 << Max;
        // 100 / 24 is about 4.17, just past 4, so 8 % is enough where 25 updates would ask for 20
        // %.
        QTest::newRow("min, 24 updates, to 9 %") << min << at(0.09) << 24 << Max;
        QTest::newRow("min, 12 updates, to 7 %") << min << at(0.07) << 12 << Min;
        // 100 / 11 is about 9.09, just past 9, so 1 % is enough.
        QTest::newRow("min, 11 updates, to 1.1 %") << min << at(0.011) << 11 << Max;
        QTest::newRow("min, 2 updates, to 1.1 %") << min << at(0.011) << 2 << Max;
        QTest::newRow("min, 2 updates, to 0.9 %") << min << at(0.009) << 2 << Min;
        QTest::newRow("min, 1 update, to 0.6 %") << min << at(0.006) << 1 << Max;
        QTest::newRow("min, 1 update, to 0.4 %") << min << at(0.004) << 1 << Min;
        // From above the minimum: it must end above 1 - the snap fraction.
        QTest::newRow("max, 25 updates, to 81 %") << max << at(0.81) << 25 << Max;
        QTest::newRow("max, 25 updates, to 79 %") << max << at(0.79) << 25 << Min;
        QTest::newRow("max, 12 updates, to 93 %") << max << at(0.93) << 12 << Max;
        // 24 updates leave a fraction of 0.08, and 0.91 does not exceed 0.92.
        QTest::newRow("max, 24 updates, to 91 %") << max << at(0.91) << 24 << Min;
        QTest::newRow("max, 11 updates, to 99.1 %") << max << at(0.991) << 11 << Max;
        QTest::newRow("max, 2 updates, to 98 %") << max << at(0.98) << 2 << Min;
        QTest::newRow("max, 1 update, to 99.6 %") << max << at(0.996) << 1 << Max;
        QTest::newRow("max, 1 update, to 99.4 %") << max << at(0.994) << 1 << Min;
        // Any start above the minimum is judged as if it came from the top: even from half way,
        // the sheet must pass 80 % to go up.
        QTest::newRow("half way, 30 updates, to 81 %") << at(0.5) << at(0.81) << 30 << Max;
        QTest::newRow("half way, 30 updates, to 60 %") << at(0.5) << at(0.6) << 30 << Min;
        // A pan end without updates: an infinite speed.
        QTest::newRow("min, no update") << min << min << 0 << Min;
        // A press without movement leaves the sheet where it was: 0 is not above 0.005, while 1 is
        // above 0.995 in the next row.
        QTest::newRow("max, no update") << max << max << 0 << Max;
        // Past either limit.
        QTest::newRow("max, up beyond it, 30 updates") << max << at(1.3) << 30 << Max;
        // The fraction is not limited to 1, and 1.01 passes the 0.99 that 3 updates ask for.
        QTest::newRow("max, up beyond it, 3 updates") << max << at(1.01) << 3 << Max;
        // A height of 24 gives a negative fraction, which cannot pass any snap fraction.
        QTest::newRow("min, below it, 3 updates") << min << min - 40 << 3 << Min;
        QTest::newRow("min, below it, 30 updates") << min << min - 40 << 30 << Min;
    }
    void miniPlayerRelease()
    {
        QFETCH(double, start);
        QFETCH(double, height);
        QFETCH(int, updates);
        QFETCH(MiniPlayerTarget, target);
        QCOMPARE(sheets::miniPlayerRelease(start, height, 64, 914, updates), target);
    }

    // A minimum of 0 (a window too short for the strip): a drag that ends
    // above 0 has a negative speed, so it must reach 20 % however quick.
    void miniPlayerReleaseFromZero()
    {
        // 150 of 800 is 18.75 %, short of 20 %; 170 is 21.25 % and passes. Two updates from a
        // higher minimum would need just 1 %.
        QCOMPARE(sheets::miniPlayerRelease(0, 150, 0, 800, 2), MiniPlayerTarget::Min);
        QCOMPARE(sheets::miniPlayerRelease(0, 170, 0, 800, 2), MiniPlayerTarget::Max);
    }

    // A sheet that cannot grow, and heights that are no numbers, stay down.
    void miniPlayerReleaseDegenerate()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QCOMPARE(sheets::miniPlayerRelease(64, 64, 64, 64, 3), MiniPlayerTarget::Min);
        QCOMPARE(sheets::miniPlayerRelease(64, nan, 64, 914, 3), MiniPlayerTarget::Min);
        // The start height needs its own check: 500 is 51 % of the way up and would otherwise pass
        // as a drag from the minimum.
        QCOMPARE(sheets::miniPlayerRelease(nan, 500, 64, 914, 3), MiniPlayerTarget::Min);
    }

    // 489 lies 425 of 850 above the minimum. Heights past either limit are clamped, and equal
    // limits give 0 instead of dividing by 0.
    void miniPlayerPercentage()
    {
        QCOMPARE(sheets::miniPlayerPercentage(64, 64, 914), 0.0);
        QCOMPARE(sheets::miniPlayerPercentage(914, 64, 914), 1.0);
        QCOMPARE(sheets::miniPlayerPercentage(489, 64, 914), 0.5);
        QCOMPARE(sheets::miniPlayerPercentage(2000, 64, 914), 1.0);
        QCOMPARE(sheets::miniPlayerPercentage(0, 64, 914), 0.0);
        QCOMPARE(sheets::miniPlayerPercentage(64, 64, 64), 0.0);
    }
};

// The rules need no window, so the tests run without a display.
QTEST_GUILESS_MAIN(TestSheetRules)
#include "tst_sheet_rules.moc"
