// The table model over the caller's list model.

#include "layouts/src/widgets/list_item_table/item_table_model.h"
#include "layouts/tests/list_item_table/item_table_test_host.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

// Runs the table model over a generated track list and checks what it answers for rows, columns,
// keys and flags. In each test a source model feeds an ItemTableModel: the roles given to
// setCellRoles become columns, source rows become table rows, and the footer and trailing rows
// come after them. The tests then change the source or a setting and compare the counts again.
// Where a QAbstractItemModelTester is attached, it is created before the source is set, so it also
// watches the signals of those changes.
class TstItemTableModel : public QObject
{
    Q_OBJECT

private slots:
    void columnsAreRoles()
    {
        TrackRowsModel source;
        source.setCount(3);
        ItemTableModel table;
        // In QtTest mode a broken model rule, such as wrong insert or reset signals, is reported
        // as a failure of the running test.
        QAbstractItemModelTester tester(&table, QAbstractItemModelTester::FailureReportingMode::QtTest);
        table.setCellRoles({"title", "artist", "year"});
        table.setSourceModel(&source);
        QCOMPARE(table.rowCount(), 3);
        QCOMPARE(table.columnCount(), 3);
        QCOMPARE(table.data(table.index(1, 0), ItemTableModel::ValueRole).toString(), QStringLiteral("Title 1"));
        // The third track's year is 1960 + 2 % 60 = 1962, read through the third column, whose
        // role is "year".
        QCOMPARE(table.data(table.index(2, 2), ItemTableModel::ValueRole).toInt(), 1962);
        QCOMPARE(table.keyAt(2), QStringLiteral("Track 000002"));

        // The spy starts after the first setup, so it counts only the change that follows.
        QSignalSpy count(&table, &ItemTableModel::itemCountChanged);
        // setCount resets the source model, and the table must turn that into one
        // itemCountChanged, not one per row.
        source.setCount(100000);
        QCOMPARE(table.rowCount(), 100000);
        QCOMPARE(count.size(), 1);
    }

    // The footer is one more row, without a key or values.
    void footerRow()
    {
        TrackRowsModel source;
        source.setCount(2);
        ItemTableModel table;
        QAbstractItemModelTester tester(&table, QAbstractItemModelTester::FailureReportingMode::QtTest);
        table.setSourceModel(&source);
        table.setCellRoles({"title"});
        table.setFooter(true);
        // Two items and the footer make three rows, while itemCount stays at the items alone.
        QCOMPARE(table.rowCount(), 3);
        QCOMPARE(table.itemCount(), 2);
        QVERIFY(table.data(table.index(2, 0), ItemTableModel::FooterRole).toBool());
        QVERIFY(!table.data(table.index(1, 0), ItemTableModel::FooterRole).toBool());
        QCOMPARE(table.keyAt(2), QString());
        QVERIFY(!table.data(table.index(2, 0), ItemTableModel::ValueRole).isValid());
        table.setFooter(false);
        QCOMPARE(table.rowCount(), 2);
    }

    // Trailing rows follow the items and the footer, empty, and stay at the
    // end while the items change.
    void trailingRows()
    {
        TrackRowsModel source;
        source.setCount(2);
        ItemTableModel table;
        QAbstractItemModelTester tester(&table, QAbstractItemModelTester::FailureReportingMode::QtTest);
        table.setSourceModel(&source);
        table.setCellRoles({"title"});
        table.setFooter(true);
        table.setTrailingRows(2);
        QCOMPARE(table.rowCount(), 5);
        QCOMPARE(table.itemCount(), 2);
        // Rows 2 to 4 are the footer and both trailing rows; all three answer true for FooterRole.
        for (int row = 2; row < 5; ++row) {
            QVERIFY(table.data(table.index(row, 0), ItemTableModel::FooterRole).toBool());
            QCOMPARE(table.keyAt(row), QString());
            QVERIFY(!table.data(table.index(row, 0), ItemTableModel::ValueRole).isValid());
        }
        // Four items, the footer and two trailing rows make 7. Row 3, a trailing row before, is
        // now an item.
        source.setCount(4);
        QCOMPARE(table.rowCount(), 7);
        QVERIFY(!table.data(table.index(3, 0), ItemTableModel::FooterRole).toBool());
        table.setTrailingRows(1);
        QCOMPARE(table.rowCount(), 6);
        table.setFooter(false);
        // A negative count is stored as 0, so with the footer off only the 4 items remain.
        table.setTrailingRows(-3);
        QCOMPARE(table.trailingRows(), 0);
        QCOMPARE(table.rowCount(), 4);
    }

    // A column whose role the model lacks is empty and printed once.
    void missingRole()
    {
        TrackRowsModel source;
        source.setCount(2);
        ItemTableModel table;
        table.setSourceModel(&source);
        table.setCellRoles({"title", "composer"});
        // The expected warning must be registered before the data call that prints it; the test
        // fails if it never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no role .*composer"));
        QVERIFY(!table.data(table.index(0, 1), ItemTableModel::ValueRole).isValid());
        QVERIFY(!table.data(table.index(1, 1), ItemTableModel::ValueRole).isValid()); // not printed again
        QCOMPARE(table.data(table.index(1, 0), ItemTableModel::ValueRole).toString(), QStringLiteral("Title 1"));
    }

    void sourceDestroyed()
    {
        // On the heap, so that it can be deleted while the table still uses it.
        auto *source = new TrackRowsModel;
        source->setCount(5);
        ItemTableModel table;
        table.setSourceModel(source);
        table.setCellRoles({"title"});
        QCOMPARE(table.rowCount(), 5);
        delete source;
        QCOMPARE(table.rowCount(), 0);
        // Row 0 no longer exists, and a key asked for past the end is an empty string.
        QCOMPARE(table.keyAt(0), QString());
    }
};

QTEST_GUILESS_MAIN(TstItemTableModel)
#include "tst_item_table_model.moc"
