// The release decisions of the queue panel and the mini player, as tables.

#include "app/utils/panels/sheet_rules.h"

#include <QTest>

#include <cmath>
#include <limits>

using sheets::MiniPlayerTarget;
using sheets::PanelRelease;

Q_DECLARE_METATYPE(PanelRelease::Kind)
Q_DECLARE_METATYPE(MiniPlayerTarget)

class TestSheetRules : public QObject
{
    Q_OBJECT

private slots:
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
        QTest::newRow("365 up flings open") << 0.3 << false << false << -365.0 << PanelRelease::Fling << 0.73;
        QTest::newRow("365 down flings shut") << 0.7 << false << false << 365.0 << PanelRelease::Fling << -0.73;
        QTest::newRow("364 snaps") << 0.3 << false << false << -364.0 << PanelRelease::Close << 0.0;
        QTest::newRow("half closes") << 0.5 << false << false << 0.0 << PanelRelease::Close << 0.0;
        QTest::newRow("0.51 opens") << 0.51 << false << false << 0.0 << PanelRelease::Open << 0.0;
        QTest::newRow("open list scrolled") << 1.0 << false << true << -2000.0 << PanelRelease::Nothing << 0.0;
        QTest::newRow("open, panel dragged") << 1.0 << false << false << 0.0 << PanelRelease::Open << 0.0;
        QTest::newRow("animating") << 0.4 << true << false << 3000.0 << PanelRelease::Nothing << 0.0;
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
        QTest::newRow("half a pixel") << 300.0 << 300.5 << false;
        QTest::newRow("one pixel") << 300.0 << 301.0 << true;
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
        const double dragged = sheets::panelDragged(0.5, 10, maximum - minimum);
        QVERIFY(std::isfinite(dragged));
        QVERIFY(dragged >= 0 && dragged <= 1);
    }

    void panelMinimumHeight()
    {
        QCOMPARE(sheets::panelMinimumHeight(230), 230.0);
        QCOMPARE(sheets::panelMinimumHeight(-10), 0.0);
        QCOMPARE(sheets::panelMinimumHeight(std::nan("")), 0.0);
        QCOMPARE(sheets::panelDragged(0.2, -100, 500), 0.4);
        QCOMPARE(sheets::panelDragged(0.9, -100, 500), 1.0);
        QCOMPARE(sheets::panelDragged(0.1, 100, 500), 0.0);
    }

    void panelJump_data()
    {
        QTest::addColumn<qint64>("index");
        QTest::addColumn<QVariant>("mix");
        QTest::addColumn<int>("rows");
        QTest::addColumn<double>("offset");
        // 73 per row, a view of 730 (10 rows).
        QTest::newRow("mix off") << qint64(7) << QVariant() << 201 << 8.0 * 73;
        QTest::newRow("before the mix") << qint64(2) << QVariant(5) << 201 << 3.0 * 73;
        QTest::newRow("at the mix") << qint64(5) << QVariant(5) << 201 << 7.0 * 73;
        QTest::newRow("index 150 of 200") << qint64(150) << QVariant() << 201 << 151.0 * 73;
        QTest::newRow("index 199 of 200: the end") << qint64(199) << QVariant() << 201 << 191.0 * 73;
        QTest::newRow("short list") << qint64(1) << QVariant() << 4 << 0.0;
        QTest::newRow("50,000 of 100,000") << qint64(50000) << QVariant() << 100001 << 50001.0 * 73;
    }
    void panelJump()
    {
        QFETCH(qint64, index);
        QFETCH(QVariant, mix);
        QFETCH(int, rows);
        QFETCH(double, offset);
        std::optional<qint64> mixOffset;
        if (mix.isValid())
            mixOffset = mix.toLongLong();
        QCOMPARE(sheets::panelJumpOffset(index, mixOffset, 73, rows * 73.0, 730), offset);
    }

    void miniPlayerRelease_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("velocityY");
        QTest::addColumn<MiniPlayerTarget>("target");
        // Minimum 64, maximum 914: a range of 850.
        const double min = 64;
        const auto at = [&](double fraction) { return min + 850 * fraction; };
        QTest::newRow("slow from min to 19 %") << min << at(0.19) << -100.0 << MiniPlayerTarget::Min;
        QTest::newRow("slow from min to 21 %") << min << at(0.21) << -100.0 << MiniPlayerTarget::Max;
        QTest::newRow("quick up from min to 5 %") << min << at(0.05) << -1200.0 << MiniPlayerTarget::Max;
        QTest::newRow("quick up at exactly 365") << min << at(0.05) << -365.0 << MiniPlayerTarget::Max;
        QTest::newRow("364 up snaps back") << min << at(0.05) << -364.0 << MiniPlayerTarget::Min;
        QTest::newRow("slow from max to 81 %") << at(1) << at(0.81) << 100.0 << MiniPlayerTarget::Max;
        QTest::newRow("slow from max to 79 %") << at(1) << at(0.79) << 100.0 << MiniPlayerTarget::Min;
        QTest::newRow("quick down from max to 95 %") << at(1) << at(0.95) << 1500.0 << MiniPlayerTarget::Min;
        QTest::newRow("quick, against the drag") << at(1) << at(0.95) << -1500.0 << MiniPlayerTarget::Max;
        QTest::newRow("no movement, no speed") << min << min << 0.0 << MiniPlayerTarget::Min;
        QTest::newRow("no movement at max") << at(1) << at(1) << 0.0 << MiniPlayerTarget::Max;
        QTest::newRow("infinite speed") << min << at(0.1) << -std::numeric_limits<double>::infinity()
                                        << MiniPlayerTarget::Min;
        QTest::newRow("past the maximum") << at(1) << at(1.3) << -800.0 << MiniPlayerTarget::Max;
        QTest::newRow("below the minimum") << min << min - 40 << 800.0 << MiniPlayerTarget::Min;
    }
    void miniPlayerRelease()
    {
        QFETCH(double, start);
        QFETCH(double, height);
        QFETCH(double, velocityY);
        QFETCH(MiniPlayerTarget, target);
        QCOMPARE(sheets::miniPlayerRelease(start, height, 64, 914, velocityY), target);
    }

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

QTEST_GUILESS_MAIN(TestSheetRules)
#include "tst_sheet_rules.moc"
