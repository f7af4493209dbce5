// The mobile hero page's header sizes, as a table.

#include "layouts/src/screens/hero_content_screen/hero_mobile_geometry.h"

#include <QTest>

// Checks the size arithmetic of the mobile hero header: the expanded metrics of both Material
// generations, the subtitle lines that fit, and the header height at a scroll offset. Qt Test runs
// metrics and subtitleLines once per row of the table built by the slot with the _data suffix, and
// each row holds the inputs beside the expected figures.
class TestHeroMobileGeometry : public QObject
{
    Q_OBJECT

private slots:
    void metrics_data()
    {
        QTest::addColumn<bool>("material3");
        QTest::addColumn<bool>("hasHero");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("height");
        QTest::addColumn<qreal>("top");
        QTest::addColumn<qreal>("expanded");
        QTest::addColumn<qreal>("hero");
        QTest::addColumn<qreal>("buttons");
        QTest::addColumn<qreal>("limit");

        // Portrait: the hero is as wide as the window.
        QTest::newRow("m2 400x800") << false << true << 400.0 << 800.0 << 24.0 << 504.0 << 400.0 << 368.0 << 444.0;
        // Landscape: five sevenths of the height, the hero gives way.
        QTest::newRow("m2 800x400") << false << true << 800.0 << 400.0 << 24.0 << 285.714 << 181.714 << 149.714
                                    << 225.714;
        // These rows follow expanded = hero + 128 - top, so 412 + 128 - 0 = 540. The limit is
        // expanded - top - 36 = 504, and the buttons sit 32 above the hero's end, at 380.
        QTest::newRow("m2 412x915") << false << true << 412.0 << 915.0 << 0.0 << 540.0 << 412.0 << 380.0 << 504.0;
        QTest::newRow("m3 400x800") << true << true << 400.0 << 800.0 << 24.0 << 376.0 << 400.0 << 0.0 << 316.0;
        // Five sevenths of 400 is 285.714; less 72 that leaves a hero of 213.714, and less the top
        // of 24 an expanded height of 189.714.
        QTest::newRow("m3 800x400") << true << true << 800.0 << 400.0 << 24.0 << 189.714 << 213.714 << 0.0 << 129.714;
        QTest::newRow("m3 412x915") << true << true << 412.0 << 915.0 << 0.0 << 412.0 << 412.0 << 0.0 << 376.0;
        // The limit is not clamped: 0 - 0 - 36 gives -36.
        QTest::newRow("m3 no hero") << true << false << 412.0 << 915.0 << 0.0 << 0.0 << 0.0 << 0.0 << -36.0;
        // Short windows: no height goes below 0.
        QTest::newRow("m2 400x150") << false << true << 400.0 << 150.0 << 0.0 << 107.143 << 0.0 << 0.0 << 71.143;
        QTest::newRow("m3 400x100") << true << true << 400.0 << 100.0 << 0.0 << 0.0 << 0.0 << 0.0 << -36.0;
    }
    void metrics()
    {
        QFETCH(bool, material3);
        QFETCH(bool, hasHero);
        QFETCH(qreal, width);
        QFETCH(qreal, height);
        QFETCH(qreal, top);
        const HeroMobileMetrics m = material3 ? HeroMobileGeometry::m3(width, height, top, hasHero)
                                              : HeroMobileGeometry::m2(width, height, top);
        QFETCH(qreal, expanded);
        QFETCH(qreal, hero);
        QFETCH(qreal, buttons);
        QFETCH(qreal, limit);
        // The table is rounded to three decimals, so 285.714 has to match 285.7142857.
        const auto near = [](qreal a, qreal b) { return qAbs(a - b) < 0.001; };
        QVERIFY2(near(m.expandedHeight, expanded), qPrintable(QString::number(m.expandedHeight)));
        QVERIFY2(near(m.heroHeight, hero), qPrintable(QString::number(m.heroHeight)));
        // Material 3 rows carry only a placeholder 0 for the buttons.
        if (!material3)
            QVERIFY2(near(m.buttonsRowY, buttons), qPrintable(QString::number(m.buttonsRowY)));
        QVERIFY2(near(m.heroLimit, limit), qPrintable(QString::number(m.heroLimit)));
    }

    // The details band (96 inside its padding) under a 32-high title and a
    // 4 px gap has room for 2 lines of 24, 3 of 20; none under a tall title.
    void subtitleLines_data()
    {
        QTest::addColumn<qreal>("title");
        QTest::addColumn<qreal>("line");
        QTest::addColumn<int>("lines");
        // 96 - 32 - 4 leaves 60, and 60 / 24 = 2.5 is rounded down.
        QTest::newRow("24") << 32.0 << 24.0 << 2;
        QTest::newRow("20") << 32.0 << 20.0 << 3;
        QTest::newRow("tall title") << 120.0 << 20.0 << 0;
        // A zero line height must give 0 lines, not a division by zero.
        QTest::newRow("no line height") << 32.0 << 0.0 << 0;
    }
    void subtitleLines()
    {
        QFETCH(qreal, title);
        QFETCH(qreal, line);
        QFETCH(int, lines);
        QCOMPARE(HeroMobileGeometry::subtitleLines(title, 4, line), lines);
    }

    void headerHeight()
    {
        QCOMPARE(HeroMobileGeometry::headerHeight(540, 56, 0, 0), 540.0);
        QCOMPARE(HeroMobileGeometry::headerHeight(540, 56, 0, 100), 440.0);
        QCOMPARE(HeroMobileGeometry::headerHeight(540, 56, 0, 1000), 56.0);
        // A negative offset does not stretch the header: it stays at 540 + 24.
        QCOMPARE(HeroMobileGeometry::headerHeight(540, 56, 24, -50), 564.0);
    }
};

QTEST_APPLESS_MAIN(TestHeroMobileGeometry)
#include "tst_hero_mobile_geometry.moc"
