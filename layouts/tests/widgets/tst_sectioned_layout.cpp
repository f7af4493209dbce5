// The sectioned view's row model and the popup menu geometry, as tables.

#include "layouts/src/utils/popup_menu_layout.h"
#include "layouts/src/widgets/sectioned_layout.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <numeric>

namespace {

// Tests the row tables of a sectioned list or grid, the layout object that feeds them from
// properties, and the placement of popup menus and sheets. Table tests start from params, add the
// section count and a pointer to the item counts, call build, and then query rows, offsets and
// items; checkConsistent walks the finished table from top to bottom. The lists behind those
// pointers are declared before the tables and outlive them. Layout tests go through setters
// instead, and the menu tests call static functions with plain geometry.
SectionedParams params(double width, int span, double itemWidth, double itemHeight, double margin = 8,
                       double padding = 0)
{
    SectionedParams p;
    p.width = width;
    p.paddingLeft = padding;
    p.paddingRight = padding;
    p.margin = margin;
    p.span = span;
    p.itemWidth = itemWidth;
    p.itemHeight = itemHeight;
    return p;
}

// Every row starts where the one before it ends, the rows add up to the
// extent, and the row found at a row's offset is that row.
void checkConsistent(const SectionedTables &t)
{
    // The heights used here are whole numbers, so this running sum stays exact in a double even
    // after 100,000 rows. A failed QCOMPARE returns from this helper alone: the calling test is
    // marked as failed but runs on.
    double y = 0;
    for (int row = 0; row < t.totalRowCount(); ++row) {
        QCOMPARE(t.rowY(row), y);
        // A row without height shares its offset with the next row, so a lookup by offset could
        // not tell the two apart.
        if (t.rowHeight(row) > 0)
            QCOMPARE(t.rowAt(y), row);
        y += t.rowHeight(row);
    }
    QCOMPARE(t.extent(), y);
}

} // namespace

// Holds no fields, so each slot builds its own tables or layout and none depends on another having
// run. Slots ending in _data supply the rows for the slot of the same name.
class SectionedLayoutTest : public QObject
{
    Q_OBJECT

private slots:
    void metrics_data()
    {
        // The first six columns are inputs, whose names must match the QFETCH variables; s, w, h,
        // m and list are the expected span, tile width, tile height, margin and list flag.
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("padding");
        QTest::addColumn<int>("span");
        QTest::addColumn<double>("itemWidth");
        QTest::addColumn<double>("itemHeight");
        QTest::addColumn<double>("margin");
        QTest::addColumn<int>("s");
        QTest::addColumn<double>("w");
        QTest::addColumn<double>("h");
        QTest::addColumn<double>("m");
        QTest::addColumn<bool>("list");

        // A = trunc((1000 - 8) / 208) = 4: a fixed grid keeps the tile size.
        QTest::newRow("fixed grid") << 1000.0 << 0.0 << 0 << 200.0 << 250.0 << 8.0 << 4 << 200.0 << 250.0 << 8.0 << false;
        // A = 1: two stretched columns of (W - P - 3m) / 2 keeping the shape.
        QTest::newRow("one tile gives two columns") << 300.0 << 0.0 << 0 << 200.0 << 250.0 << 8.0 << 2 << 138.0
                                                    << 172.5 << 8.0 << false;
        // A span of 1 means a list: the row takes the full 500 px, the margin drops to 0 and the
        // height stays 48 instead of scaling with the width.
        QTest::newRow("list ignores padding") << 500.0 << 24.0 << 1 << 200.0 << 48.0 << 8.0 << 1 << 500.0 << 48.0
                                              << 0.0 << true;
        // (1000 - 16 - 4·8) / 3 = 317.33…
        QTest::newRow("stretched grid") << 1000.0 << 8.0 << 3 << 100.0 << 50.0 << 8.0 << 3 << 952.0 / 3 << 476.0 / 3
                                        << 8.0 << false;
        // Faults: no division by zero, no negative or infinite tiles.
        QTest::newRow("span 0 derives") << 1000.0 << 0.0 << 0 << 200.0 << 250.0 << 8.0 << 4 << 200.0 << 250.0 << 8.0
                                        << false;
        // A negative span is treated like 0, so the column count again comes from the width:
        // trunc(992 / 208) = 4.
        QTest::newRow("negative span derives") << 1000.0 << 0.0 << -3 << 200.0 << 250.0 << 8.0 << 4 << 200.0 << 250.0
                                               << 8.0 << false;
        // trunc(12 / 208) = 0 still gives two columns, but (20 - 3 * 8) / 2 = -2 is negative, so
        // the tile width is held at 0 and the height follows it.
        QTest::newRow("narrower than a tile") << 20.0 << 0.0 << 0 << 200.0 << 250.0 << 8.0 << 2 << 0.0 << 0.0 << 8.0
                                              << false;
        QTest::newRow("width 0") << 0.0 << 0.0 << 0 << 200.0 << 250.0 << 8.0 << 2 << 0.0 << 0.0 << 8.0 << false;
        // With no tile width and no margin the column count would be 300 / 0. The fallback is two
        // columns of 150, and the height stays 50 because there is no width to take a shape from.
        QTest::newRow("tile without width") << 300.0 << 0.0 << 0 << 0.0 << 50.0 << 0.0 << 2 << 150.0 << 50.0 << 0.0
                                            << false;
        // The same missing shape with a fixed span: 300 / 4 = 75 wide, height unchanged.
        QTest::newRow("stretched tile without width") << 300.0 << 0.0 << 4 << 0.0 << 50.0 << 0.0 << 4 << 75.0 << 50.0
                                                      << 0.0 << false;
        // Five margins of 8 need 40 px and the view has 10, so the tiles shrink to 0 instead of
        // going negative.
        QTest::newRow("stretched wider than the view") << 10.0 << 0.0 << 4 << 100.0 << 50.0 << 8.0 << 4 << 0.0 << 0.0
                                                       << 8.0 << false;
        // NaN and infinite inputs have to come out as zeros, with the usual two columns, so that
        // no later offset is poisoned.
        QTest::newRow("not a number") << qQNaN() << 0.0 << 0 << qQNaN() << qInf() << qQNaN() << 2 << 0.0 << 0.0 << 0.0
                                      << false;
    }
    void metrics()
    {
        QFETCH(double, width);
        QFETCH(double, padding);
        QFETCH(int, span);
        QFETCH(double, itemWidth);
        QFETCH(double, itemHeight);
        QFETCH(double, margin);
        const SectionedMetrics m = SectionedTables::metrics(params(width, span, itemWidth, itemHeight, margin, padding));
        QTEST(m.span, "s");
        QTEST(m.itemWidth, "w");
        QTEST(m.itemHeight, "h");
        QTEST(m.margin, "m");
        QTEST(m.list, "list");
        // These bounds hold for whatever the table contains, so a newly added case is checked for
        // them even if its expected values are wrong.
        QVERIFY(std::isfinite(m.itemWidth) && m.itemWidth >= 0);
        QVERIFY(std::isfinite(m.itemHeight) && m.itemHeight >= 0);
        QVERIFY(m.span >= 1);
    }

    void rows_data()
    {
        // The offsets column has one entry per section: where its header starts or, without
        // headers, where its first row would be.
        QTest::addColumn<bool>("headers");
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QList<double>>("offsets");
        QTest::addColumn<double>("extent");

        // Four tiles per row (1000 px, tiles 200 + 8), rows 258 high.
        QTest::newRow("10 items in rows of 4") << false << QList<int>{10} << 3 << QList<double>{0} << 3 * 258.0;
        // Rows are header, tiles, header, header, tiles, tiles: 6 in all. The empty section still
        // takes a 40 px header, which moves the third section from 298 to 338.
        QTest::newRow("headers and an empty section")
            << true << QList<int>{4, 0, 5} << 6 << QList<double>{0, 40 + 258, 40 + 258 + 40} << 40 + 258 + 40 + 40 + 2 * 258.0;
        // Without a header the empty section has no rows and no height, so it shares offset 258
        // with the section after it.
        QTest::newRow("empty section without headers")
            << false << QList<int>{4, 0, 5} << 3 << QList<double>{0, 258, 258} << 3 * 258.0;
        QTest::newRow("no sections") << false << QList<int>{} << 0 << QList<double>{} << 0.0;
    }
    void rows()
    {
        QFETCH(bool, headers);
        QFETCH(QList<int>, counts);
        SectionedParams p = params(1000, 0, 200, 250);
        p.headers = headers;
        // Set for the cases without headers too; their expected offsets show that the extent must
        // not count when headers are off.
        p.headerExtent = 40;
        p.sectionCount = int(counts.size());
        p.itemCounts = counts.constData();
        p.itemCountsSize = int(counts.size());
        SectionedTables t;
        t.build(p);
        QTEST(t.totalRowCount(), "rows");
        QFETCH(QList<double>, offsets);
        for (int k = 0; k < offsets.size(); ++k)
            QCOMPARE(t.headerOffset(k), offsets[k]);
        QTEST(t.extent(), "extent");
        checkConsistent(t);
        // An empty table has no row to clamp to, so both lookups answer -1 and not row 0.
        if (t.totalRowCount() == 0) {
            QCOMPARE(t.rowAt(100), -1);
            QCOMPARE(t.indexToPosition(0).section, -1);
        }
        // A section without rows is never named by a row.
        for (int row = 0; row < t.totalRowCount(); ++row) {
            const SectionedRow at = t.indexToPosition(row);
            QVERIFY(headers || counts[at.section] > 0);
        }
    }

    void indexToPositionWithHeaders()
    {
        const QList<int> counts{4, 0, 5};
        SectionedParams p = params(1000, 0, 200, 250);
        p.headers = true;
        p.headerExtent = 40;
        p.sectionCount = 3;
        p.itemCounts = counts.constData();
        p.itemCountsSize = 3;
        SectionedTables t;
        t.build(p);
        // Position -1 marks a header row; from 0 up it counts rows of tiles within the section,
        // not items. The 5 items of section 2 fill two rows, hence {2, 0} and {2, 1}.
        const QList<SectionedRow> expected{{0, -1}, {0, 0}, {1, -1}, {2, -1}, {2, 0}, {2, 1}};
        for (int row = 0; row < expected.size(); ++row)
            QCOMPARE(t.indexToPosition(row), expected[row]);
        // Six rows are numbered 0 to 5, so 6 is the first index past the end. Out-of-range indexes
        // give section -1 and are not clamped, unlike offsets passed to itemAt.
        QCOMPARE(t.indexToPosition(6).section, -1);
        QCOMPARE(t.indexToPosition(-1).section, -1);
    }

    // The scrollbar label's item: the first item of a section inside its
    // header; nothing for an empty section (the item builder is not asked for
    // an item that does not exist).
    void itemAt_data()
    {
        // The sections start at 0, 298 and 338. Section 2 has its header up to 378, then rows at
        // 378, 636 and 894, beginning with items 0, 4 and 8.
        QTest::addColumn<double>("offset");
        QTest::addColumn<int>("section");
        QTest::addColumn<int>("item");

        // Sections {4, 0, 9}, headers 40, rows 258, 4 per row.
        QTest::newRow("top") << 0.0 << 0 << 0;
        QTest::newRow("inside the first header") << 39.0 << 0 << 0;
        QTest::newRow("first row") << 40.0 << 0 << 0;
        // 308 falls in the header from 298 to 338 of the section without items, so there is no
        // item to name.
        QTest::newRow("empty section's header") << 298.0 + 10 << -1 << -1;
        QTest::newRow("third section's header") << 338.0 + 5 << 2 << 0;
        QTest::newRow("third section, second row") << 378.0 + 258 + 1 << 2 << 4;
        QTest::newRow("third section, last row") << 378.0 + 2 * 258 + 1 << 2 << 8;
        // Offsets outside the content clamp to the nearest end. The last row holds the single item
        // 8, the ninth of its section.
        QTest::newRow("past the end") << 1e9 << 2 << 8;
        QTest::newRow("before the start") << -50.0 << 0 << 0;
    }
    void itemAt()
    {
        const QList<int> counts{4, 0, 9};
        SectionedParams p = params(1000, 0, 200, 250);
        p.headers = true;
        p.headerExtent = 40;
        p.sectionCount = 3;
        p.itemCounts = counts.constData();
        p.itemCountsSize = 3;
        SectionedTables t;
        t.build(p);
        QFETCH(double, offset);
        const SectionedRow at = t.itemAt(offset);
        QTEST(at.section, "section");
        // Here position is an item index within the section, while indexToPosition uses the same
        // field for a row of tiles.
        QTEST(at.position, "item");
    }

    void shortItemCountsAreEmptySections()
    {
        const QList<int> counts{3};
        // A span of 1 makes a list with rows 48 high, so the tile width of 0 plays no part.
        SectionedParams p = params(500, 1, 0, 48);
        p.sectionCount = 3;
        p.itemCounts = counts.constData();
        p.itemCountsSize = 1;
        SectionedTables t;
        t.build(p);
        // One count for three sections: the other two read as empty, leaving 3 rows and 3 * 48 =
        // 144 px.
        QVERIFY(t.shortCounts());
        QCOMPARE(t.sectionCount(), 3);
        QCOMPARE(t.itemCount(1), 0);
        QCOMPARE(t.totalRowCount(), 3);
        QCOMPARE(t.extent(), 144.0);
        // 200 lies past the extent of 144. Clamping has to skip the two empty sections at the end
        // and go back to item 2 of section 0.
        QCOMPARE(t.itemAt(200), (SectionedRow{0, 2}));

        // The view prints it once its inputs are all set.
        SectionedLayout layout;
        layout.setSectionCount(3);
        layout.setItemCounts({3});
        // Must be registered before the wait, because the warning comes from the event loop and
        // not from the setter. The test fails if the message never arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("item counts for 1 of 3 sections"));
        QTest::qWait(1);
        layout.setItemCounts({3, 1, 1});
        QTest::qWait(1);
    }

    void badHeaderSectionIsReportedNotThrown()
    {
        SectionedLayout layout;
        layout.setSectionCount(2);
        layout.setItemCounts({1, 1});
        // Valid sections are 0 and 1, so 2 is the first bad one. Each bad call prints its own
        // warning and needs its own expectation; the result is NaN, which cannot be mistaken for
        // an offset.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no section 2 among 2"));
        QVERIFY(std::isnan(layout.headerOffset(2)));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no section -1 among 2"));
        QVERIFY(std::isnan(layout.headerOffset(-1)));
        QCOMPARE(layout.headerOffset(0), 0.0);
    }

    // 100,000 tracks: jumps, offsets and rows stay exact at the far end.
    void exactAtHundredThousand_data()
    {
        QTest::addColumn<int>("sections");
        QTest::newRow("1 section") << 1;
        QTest::newRow("27 sections") << 27;
    }
    void exactAtHundredThousand()
    {
        QFETCH(int, sections);
        QList<int> counts(sections, 100000 / sections);
        // Integer division loses items: 100000 / 27 = 3703, and 27 * 3703 = 99981, so the first
        // section takes the missing 19 and holds 3722.
        counts[0] += 100000 - std::accumulate(counts.begin(), counts.end(), 0);
        SectionedParams p = params(1000, 1, 0, 56);
        p.headers = sections > 1;
        p.headerExtent = 48;
        p.sectionCount = sections;
        p.itemCounts = counts.constData();
        p.itemCountsSize = sections;
        SectionedTables t;
        t.build(p);
        // Headers are on for several sections only. With 27 there are 100,027 rows and 5,600,000 +
        // 27 * 48 = 5,601,296 px.
        QCOMPARE(t.totalRowCount(), 100000 + (sections > 1 ? sections : 0));
        QCOMPARE(t.extent(), 100000 * 56.0 + (sections > 1 ? sections * 48.0 : 0));
        checkConsistent(t);
        const int last = t.totalRowCount() - 1;
        QCOMPARE(t.rowY(last) + t.rowHeight(last), t.extent());
        // One pixel before the end must still hit the last item, with no drift built up over the
        // sections before it.
        QCOMPARE(t.itemAt(t.extent() - 1), (SectionedRow{sections - 1, counts.last() - 1}));
    }

    void alignment_data()
    {
        QTest::addColumn<int>("alignment");
        QTest::addColumn<double>("firstX");
        // 1000 px, 4 tiles of 200 + 8: rows of 4·208 inside 1000 − 8 leave 160.
        QTest::newRow("start") << int(SectionedLayout::Start) << 8.0;
        QTest::newRow("center") << int(SectionedLayout::Center) << 88.0;
        QTest::newRow("end") << int(SectionedLayout::End) << 168.0;
    }
    void alignment()
    {
        SectionedLayout layout;
        // No sections or items are set: the column positions follow from the width, margin, tile
        // size and alignment.
        layout.setWidth(1000);
        layout.setMargin(8);
        layout.setItemWidth(200);
        layout.setItemHeight(250);
        QFETCH(int, alignment);
        layout.setAlignment(alignment);
        QFETCH(double, firstX);
        QCOMPARE(layout.effectiveSpan(), 4);
        QCOMPARE(layout.slotX(0), firstX);
        const double lastEnd = layout.slotX(3) + 200;
        // A margin of 8 is counted as 4 around each tile plus 4 at the edge of the view. Taking
        // both off leaves the free space: centred, 88 - 8 = 80 in front and 1000 - 4 - 916 = 80
        // behind.
        const double leading = layout.slotX(0) - 4 - 4;
        const double trailing = 1000 - 4 - (lastEnd + 4);
        if (alignment == SectionedLayout::Center)
            QCOMPARE(leading, trailing);
        else if (alignment == SectionedLayout::Start)
            QCOMPARE(leading, 0.0);
        else
            QCOMPARE(trailing, 0.0);
    }

    void stretchedTilesFillTheWidth()
    {
        SectionedLayout layout;
        layout.setWidth(1000);
        layout.setPaddingLeft(16);
        layout.setPaddingRight(16);
        layout.setMargin(8);
        layout.setSpan(5);
        // For a stretched grid the tile size gives just the shape, so 1 by 1 means square. The
        // width becomes (1000 - 32 - 6 * 8) / 5 = 184.
        layout.setItemWidth(1);
        layout.setItemHeight(1);
        const double w = layout.effectiveItemWidth();
        QCOMPARE(layout.slotX(0), 16 + 8.0);
        // The fifth tile starts at 24 + 4 * 192 = 792; adding 184 and the last margin of 8 gives
        // 984, the inner edge of the right padding.
        QCOMPARE(layout.slotX(4) + w + 8, 1000 - 16.0);
    }

    void inputChangesRebuild()
    {
        SectionedLayout layout;
        // Connected before the first setter so that no signal is missed in the count below.
        QSignalSpy changed(&layout, &SectionedLayout::layoutChanged);
        layout.setSpan(1);
        layout.setItemHeight(10);
        layout.setSectionCount(1);
        layout.setItemCounts({7});
        QCOMPARE(layout.extent(), 70.0);
        // Four setters changed a value and each signalled once. Setting an equal list again must
        // not signal, so the count stays at 4.
        QCOMPARE(changed.size(), 4);
        layout.setItemCounts({7});
        QCOMPARE(changed.size(), 4);
        // An unknown alignment is refused with a warning, and the layout keeps the value it had,
        // here the default Start.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("alignment 9 is not start"));
        layout.setAlignment(9);
        QCOMPARE(layout.alignment(), int(SectionedLayout::Start));
    }

    void tableMemory()
    {
        // One item per section means as many sections as rows, so storage per section weighs most
        // here. The limit is 16 bytes per section, 160,000 in all.
        QList<int> counts(10000, 1);
        SectionedParams p = params(1920, 0, 200, 250);
        p.sectionCount = 10000;
        p.itemCounts = counts.constData();
        p.itemCountsSize = 10000;
        SectionedTables t;
        t.build(p);
        QVERIFY(t.tableBytes() <= 16u * 10000);
    }

    // --- popup menu geometry -----------------------------------------------

    void menuFit_data()
    {
        QTest::addColumn<QPointF>("anchor");
        QTest::addColumn<QPointF>("corner");
        const QSizeF menu(200, 160);
        // The menu is 200 by 160 in a window of 1024 by 600 and keeps 8 px from the edges, so its
        // corner can lie between (8, 8) and (816, 432).
        QTest::newRow("room at the anchor") << QPointF(100, 200) << QPointF(100, 200);
        QTest::newRow("near the bottom right") << QPointF(1000, 590) << QPointF(1024 - 8 - 200, 600 - 8 - 160);
        QTest::newRow("above the top") << QPointF(0, -30) << QPointF(8, 8);
    }
    void menuFit()
    {
        QFETCH(QPointF, anchor);
        // The last two values are distances from the right and bottom edges. A right inset of 1024
        // exceeds the left values in the table, so the menu opens from its left edge.
        const MenuPosition position{anchor.x(), anchor.y(), 1024, 600};
        const QPointF corner = PopupMenuGeometry::fit(position, QSizeF(1024, 600), {}, QSizeF(200, 160));
        QTEST(corner, "corner");
    }

    void menuFitFlipsForAnchorsFromTheRight()
    {
        // left > right: the menu's right edge sits at the anchor.
        const MenuPosition position{900, 100, 100, 400};
        // The right inset of 100 puts the menu's right edge at 1024 - 100 = 924, and 924 - 200 =
        // 724.
        QCOMPARE(PopupMenuGeometry::fit(position, QSizeF(1024, 600), {}, QSizeF(200, 160)), QPointF(724, 100));
        // Equal: the text direction decides.
        const MenuPosition middle{412, 100, 412, 400};
        // The last argument selects right-to-left text. With false the left edge sits at 412; with
        // true the right edge sits at 1024 - 412 = 612, so the corner is 612 - 100 = 512.
        QCOMPARE(PopupMenuGeometry::fit(middle, QSizeF(1024, 600), {}, QSizeF(100, 50), false), QPointF(412, 100));
        QCOMPARE(PopupMenuGeometry::fit(middle, QSizeF(1024, 600), {}, QSizeF(100, 50), true), QPointF(512, 100));
    }

    void menuFitStaysOnTheAnchorsSubScreen()
    {
        // A hinge at x 500..524: a menu opened right of it stays right of it.
        const MenuPosition position{530, 100, 1024 - 540, 500 - 110};
        // Left 530 exceeds right 484, so the menu would hang from x 540 back to 340, across the
        // hinge. Clamping to the part right of the hinge gives 524 + 8 = 532.
        const QPointF corner = PopupMenuGeometry::fit(position, QSizeF(1024, 600), {}, QSizeF(200, 100), false,
                                                      {QRectF(500, 0, 24, 600)});
        QCOMPARE(corner, QPointF(532, 100));
    }

    void sheetExtents_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<double>("height");
        QTest::addColumn<bool>("m3");
        QTest::addColumn<double>("initial");
        QTest::addColumn<double>("maximum");
        // Three entries need 168 px, 56 each, and the handle takes 48 of the 800, so the share is
        // 168 / 752 = 0.22. That is under half, so the sheet opens at its full size.
        QTest::newRow("3 entries") << 3 << 800.0 << true << 168.0 / 752 << 168.0 / 752;
        // 672 / 752 = 0.89 is over both limits: the sheet opens at 0.5 and can grow to 0.8.
        QTest::newRow("12 entries") << 12 << 800.0 << true << 0.5 << 0.8;
        QTest::newRow("Material 2 has no handle") << 3 << 800.0 << false << 168.0 / 800 << 168.0 / 800;
        // Faults: a window no taller than the handle divides by zero or less.
        QTest::newRow("48 high") << 3 << 48.0 << true << 0.5 << 0.8;
        // 30 - 48 is negative, and so would be the share; the expected result is that of a sheet
        // too tall for its window.
        QTest::newRow("30 high") << 3 << 30.0 << true << 0.5 << 0.8;
        QTest::newRow("no entries") << 0 << 800.0 << true << 0.0 << 0.0;
    }
    void sheetExtents()
    {
        QFETCH(int, entries);
        QFETCH(double, height);
        QFETCH(bool, m3);
        const auto e = PopupMenuGeometry::sheetExtents(entries, 0, height, m3);
        QTEST(double(e.initial), "initial");
        // The minimum has no column of its own because it equals the initial share in all the
        // cases.
        QCOMPARE(e.minimum, e.initial);
        QTEST(double(e.maximum), "maximum");
        QVERIFY(std::isfinite(e.initial) && e.initial >= 0);
    }

    void entryIntervals()
    {
        const auto first = PopupMenuGeometry::entryInterval(0, 2);
        const auto second = PopupMenuGeometry::entryInterval(1, 2);
        // The fractions fit a unit of 1 / (2 + 1.5) = 2/7: entry 0 runs from 2/7 to 5/7 and entry
        // 1 from 4/7 to 1, so they overlap. Rounding to thousandths avoids comparing repeating
        // fractions.
        QCOMPARE(qRound(first.first * 1000), 286);
        QCOMPARE(qRound(first.second * 1000), 714);
        QCOMPARE(qRound(second.first * 1000), 571);
        QCOMPARE(second.second, 1.0);
    }
};

// Creates the application object that qWait needs to run events, then runs the slots.
QTEST_MAIN(SectionedLayoutTest)
#include "tst_sectioned_layout.moc"
