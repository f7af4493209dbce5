// The desktop item table's column widths.

#include "layouts/src/widgets/list_item_table/table_columns.h"

#include <QSignalSpy>
#include <QTest>

#include <limits>

using Widths = QList<qreal>;
// Checks how the table's area is divided into column widths and how resizing changes them. The
// area less the fixed 52-pixel columns and the scrollbar is the available width, which the data
// columns share by given widths, by fractions or equally. One data-driven test compares the static
// functions with a TableColumns object given the same input; the others drive the object through
// resizes, window changes and new caller widths. The list of widths is declared as a metatype so
// that test data and signal arguments can carry it in a QVariant.
Q_DECLARE_METATYPE(Widths)

class TstTableColumns : public QObject
{
    Q_OBJECT

private slots:
    void widths_data()
    {
        QTest::addColumn<qreal>("area");
        QTest::addColumn<int>("labels");
        QTest::addColumn<bool>("menu");
        QTest::addColumn<qreal>("scrollbar");
        QTest::addColumn<Widths>("widths");
        QTest::addColumn<Widths>("fractions");
        QTest::addColumn<Widths>("expected");
        QTest::addColumn<qreal>("minimum");

        const qreal nan = std::numeric_limits<qreal>::quiet_NaN();
        const qreal inf = std::numeric_limits<qreal>::infinity();
        // The leading column takes 52 of 1000, and the remaining 948 is split into three columns
        // of 316.
        QTest::newRow("equal split") << 1000.0 << 3 << false << 0.0 << Widths{} << Widths{}
                                     << Widths{52, 316, 316, 316} << 200.0;
        QTest::newRow("menu column") << 1052.0 << 3 << true << 0.0 << Widths{} << Widths{}
                                     << Widths{52, 316, 316, 316, 52} << 200.0;
        // 1008 - 52 - 8 for the scrollbar leaves the same 948.
        QTest::newRow("scrollbar thickness") << 1008.0 << 3 << false << 8.0 << Widths{} << Widths{}
                                             << Widths{52, 316, 316, 316} << 200.0;
        // Fractions apply to the available 800, not to the area of 852: 0.5 gives 400.
        QTest::newRow("fractions") << 852.0 << 3 << false << 0.0 << Widths{} << Widths{0.5, 0.3, 0.2}
                                   << Widths{52, 400, 240, 160} << 200.0;
        // Given widths are used as they are, not stretched: 300 + 250 fills 550 of the available
        // 800.
        QTest::newRow("widths win over fractions") << 852.0 << 2 << false << 0.0 << Widths{300, 250}
                                                   << Widths{0.5, 0.5} << Widths{52, 300, 250} << 200.0;
        // A list whose length differs from the label count is dropped whole, so the 1000 available
        // gives five columns of 200.
        QTest::newRow("2 stored widths for 5 labels") << 1052.0 << 5 << false << 0.0 << Widths{300, 250}
                                                      << Widths{} << Widths{52, 200, 200, 200, 200, 200} << 200.0;
        QTest::newRow("short widths fall back to fractions") << 852.0 << 3 << false << 0.0 << Widths{300}
                                                             << Widths{0.5, 0.3, 0.2} << Widths{52, 400, 240, 160}
                                                             << 200.0;
        QTest::newRow("NaN width") << 952.0 << 3 << false << 0.0 << Widths{300, nan, 300} << Widths{}
                                   << Widths{52, 300, 300, 300} << 200.0;
        // One unusable entry discards the whole list: 900 / 3 = 300 each, and the valid 0.5 and
        // 0.2 have no effect.
        QTest::newRow("infinite fraction") << 952.0 << 3 << false << 0.0 << Widths{} << Widths{0.5, inf, 0.2}
                                           << Widths{52, 300, 300, 300} << 200.0;
        QTest::newRow("zero and negative widths") << 952.0 << 3 << false << 0.0 << Widths{300, 0, -5}
                                                  << Widths{} << Widths{52, 300, 300, 300} << 200.0;
        QTest::newRow("too many fractions") << 952.0 << 3 << false << 0.0 << Widths{}
                                            << Widths{0.25, 0.25, 0.25, 0.25} << Widths{52, 300, 300, 300} << 200.0;
        // Only 150 is available, so the minimum drops from 200 to 150 and never exceeds the
        // maximum.
        QTest::newRow("available 150") << 202.0 << 1 << false << 0.0 << Widths{} << Widths{}
                                       << Widths{52, 150} << 150.0;
        // 60 - 52 - 52 - 8 is below zero, so the available width is held at 0; the fixed columns
        // keep their 52.
        QTest::newRow("narrower than the fixed columns") << 60.0 << 2 << true << 8.0 << Widths{} << Widths{}
                                                          << Widths{52, 0, 0, 52} << 0.0;
        QTest::newRow("no labels") << 500.0 << 0 << true << 0.0 << Widths{} << Widths{} << Widths{52, 52} << 200.0;
    }

    void widths()
    {
        QFETCH(qreal, area);
        QFETCH(int, labels);
        QFETCH(bool, menu);
        QFETCH(qreal, scrollbar);
        QFETCH(Widths, widths);
        QFETCH(Widths, fractions);
        QFETCH(Widths, expected);
        QFETCH(qreal, minimum);

        const qreal available = TableColumns::availableFor(area, menu, scrollbar);
        QCOMPARE(TableColumns::fullWidthsFor(available, labels, menu, widths, fractions), expected);
        QCOMPARE(TableColumns::minimumFor(available), minimum);
        QVERIFY(TableColumns::minimumFor(available) <= available);

        // The object computes the same.
        TableColumns columns;
        columns.setLabelCount(labels);
        columns.setHasMenu(menu);
        columns.setScrollbarThickness(scrollbar);
        columns.setColumnWidths(widths);
        columns.setColumnFractions(fractions);
        columns.setAreaWidth(area);
        QCOMPARE(columns.widths(), expected);
        QCOMPARE(columns.availableWidth(), available);
        QCOMPARE(columns.minimumWidth(), minimum);
        QCOMPARE(columns.maximumWidth(), available);
    }

    // A resize reports the data columns only, within the resize range;
    // the fixed columns cannot be resized.
    void resizeReportsDataWidths()
    {
        TableColumns columns;
        columns.setLabelCount(3);
        columns.setHasMenu(true);
        columns.setAreaWidth(1052);
        QSignalSpy resized(&columns, &TableColumns::resized);

        // Column numbers count the leading column as 0, so column 2 is the second data column and
        // changes the second reported entry.
        columns.resize(2, 400);
        QCOMPARE(resized.size(), 1);
        // The parentheses keep the commas of the braced list inside one macro argument.
        QCOMPARE(resized.at(0).at(0).value<Widths>(), (Widths{316, 400, 316}));
        QCOMPARE(columns.widths(), (Widths{52, 316, 400, 316, 52}));

        columns.resize(1, 10); // below 200
        QCOMPARE(resized.last().at(0).value<Widths>(), (Widths{200, 400, 316}));
        // The upper limit, 1052 - 52 - 52 = 948, holds for one column, not for the sum; the other
        // columns keep their widths.
        columns.resize(3, 5000); // above the available width
        QCOMPARE(resized.last().at(0).value<Widths>(), (Widths{200, 400, 948}));

        // The leading column, the menu column and a number past the end are ignored without a
        // signal, so the count stays at 3.
        columns.resize(0, 300);
        columns.resize(4, 300);
        columns.resize(7, 300);
        QCOMPARE(resized.size(), 3);
        QCOMPARE(columns.widthOf(0), 52.0);
        QCOMPARE(columns.widthOf(4), 52.0);
    }

    // A window resize keeps the user's widths when the caller controls
    // them, and re-spreads them when it does not.
    void windowResize_data()
    {
        QTest::addColumn<bool>("reports");
        QTest::addColumn<Widths>("given");
        QTest::addColumn<Widths>("afterResize");

        // With nobody keeping the widths, the user's 400 is lost and the new 700 - 52 = 648 is
        // split into 216 each.
        QTest::newRow("uncontrolled") << false << Widths{} << Widths{52, 216, 216, 216};
        QTest::newRow("listens to resizes") << true << Widths{} << Widths{52, 316, 400, 316};
        // The resized 400 is kept, not the 316 given at first, although the caller has not passed
        // new widths back.
        QTest::newRow("gives widths") << false << Widths{316, 316, 316} << Widths{52, 316, 400, 316};
    }

    void windowResize()
    {
        QFETCH(bool, reports);
        QFETCH(Widths, given);
        QFETCH(Widths, afterResize);

        TableColumns columns;
        columns.setLabelCount(3);
        columns.setReportsWidths(reports);
        columns.setColumnWidths(given);
        columns.setAreaWidth(1000);
        QCOMPARE(columns.widths(), (Widths{52, 316, 316, 316}));
        columns.resize(2, 400);
        // The kept widths sum to 1032, more than the 648 now available; they are not shrunk to
        // fit, but the maximum for later resizes follows the area.
        columns.setAreaWidth(700);
        QCOMPARE(columns.widths(), afterResize);
        QCOMPARE(columns.maximumWidth(), 648.0);
    }

    // New widths from the caller (for example, stored and passed back) take effect.
    void callerWidthsApply()
    {
        TableColumns columns;
        columns.setLabelCount(2);
        columns.setAreaWidth(600);
        columns.setColumnWidths({250, 260});
        QCOMPARE(columns.dataWidths(), (Widths{250, 260}));
        // The NaN also discards the valid 250 and the widths set before: (600 - 52) / 2 = 274
        // each.
        columns.setColumnWidths({250, std::numeric_limits<qreal>::quiet_NaN()});
        QCOMPARE(columns.dataWidths(), (Widths{274, 274}));
    }
};

// The width calculation needs no window, so the tests run without a GUI application.
QTEST_GUILESS_MAIN(TstTableColumns)
#include "tst_table_columns.moc"
