#pragma once

#include <QList>
#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

// The columns of the desktop item table: a fixed leading column, one data
// column per label and, when rows have menus, a fixed menu column.
//
// Widths are computed from the width of the table area: the available width
// is that width less the leading column, the menu column and the scroll bar
// thickness (never below 0). The data columns take the caller's widths when
// they are usable, else the caller's fractions of the available width, else
// equal shares. A list is usable only when it has one entry per label and
// every entry is a finite number above 0: widths and fractions often come
// from stored settings, and a stale or damaged list must not break the table.
//
// A table whose widths the caller controls (it gives widths or listens to
// resizes) keeps the user's widths across changes of the available width;
// any other table re-spreads its columns whenever that width changes.
class TableColumns : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(qreal areaWidth READ areaWidth WRITE setAreaWidth NOTIFY inputChanged FINAL)
    Q_PROPERTY(int labelCount READ labelCount WRITE setLabelCount NOTIFY inputChanged FINAL)
    Q_PROPERTY(bool hasMenu READ hasMenu WRITE setHasMenu NOTIFY inputChanged FINAL)
    Q_PROPERTY(qreal scrollbarThickness READ scrollbarThickness WRITE setScrollbarThickness NOTIFY inputChanged FINAL)
    Q_PROPERTY(QList<qreal> columnWidths READ columnWidths WRITE setColumnWidths NOTIFY inputChanged FINAL)
    Q_PROPERTY(QList<qreal> columnFractions READ columnFractions WRITE setColumnFractions NOTIFY inputChanged FINAL)
    // Whether the caller listens to resizes (it then owns the widths).
    Q_PROPERTY(bool reportsWidths READ reportsWidths WRITE setReportsWidths NOTIFY inputChanged FINAL)

    // Results: every column's width (leading, data..., menu), the data
    // columns' widths alone, the available width and the resize range.
    Q_PROPERTY(QList<qreal> widths READ widths NOTIFY widthsChanged FINAL)
    Q_PROPERTY(QList<qreal> dataWidths READ dataWidths NOTIFY widthsChanged FINAL)
    Q_PROPERTY(qreal availableWidth READ availableWidth NOTIFY widthsChanged FINAL)
    Q_PROPERTY(qreal minimumWidth READ minimumWidth NOTIFY widthsChanged FINAL)
    Q_PROPERTY(qreal maximumWidth READ maximumWidth NOTIFY widthsChanged FINAL)
    Q_PROPERTY(qreal totalWidth READ totalWidth NOTIFY widthsChanged FINAL)
    Q_PROPERTY(int columnCount READ columnCount NOTIFY widthsChanged FINAL)

public:
    static constexpr qreal fixedColumnWidth = 52;
    static constexpr qreal smallestResizeWidth = 200;

    explicit TableColumns(QObject *parent = nullptr);

    // The width left to the data columns (never below 0).
    static qreal availableFor(qreal areaWidth, bool hasMenu, qreal scrollbarThickness);
    // Whether a list of widths or fractions can be used for labelCount columns.
    static bool usable(const QList<qreal> &values, int labelCount);
    // The data column widths.
    static QList<qreal> dataWidthsFor(qreal available, int labelCount, const QList<qreal> &widths,
                                      const QList<qreal> &fractions);
    // Every column's width: 52, the data widths, and 52 when hasMenu.
    static QList<qreal> fullWidthsFor(qreal available, int labelCount, bool hasMenu, const QList<qreal> &widths,
                                      const QList<qreal> &fractions);
    // The range a data column may be resized in: min(200, available) to available.
    static qreal minimumFor(qreal available);

    qreal areaWidth() const { return m_areaWidth; }
    void setAreaWidth(qreal value);
    int labelCount() const { return m_labelCount; }
    void setLabelCount(int value);
    bool hasMenu() const { return m_hasMenu; }
    void setHasMenu(bool value);
    qreal scrollbarThickness() const { return m_scrollbarThickness; }
    void setScrollbarThickness(qreal value);
    const QList<qreal> &columnWidths() const { return m_columnWidths; }
    void setColumnWidths(const QList<qreal> &value);
    const QList<qreal> &columnFractions() const { return m_columnFractions; }
    void setColumnFractions(const QList<qreal> &value);
    bool reportsWidths() const { return m_reportsWidths; }
    void setReportsWidths(bool value);

    const QList<qreal> &widths() const { return m_widths; }
    QList<qreal> dataWidths() const;
    qreal availableWidth() const { return m_available; }
    qreal minimumWidth() const { return minimumFor(m_available); }
    qreal maximumWidth() const { return m_maximum; }
    qreal totalWidth() const;
    int columnCount() const { return int(m_widths.size()); }

    // The width of column (0 for a column that does not exist).
    Q_INVOKABLE qreal widthOf(int column) const;
    // Whether a column is the leading or the menu column.
    Q_INVOKABLE bool isFixed(int column) const;
    // The user resized a data column: its width becomes width within the
    // resize range; emits resized(dataWidths). Fixed or unknown columns are
    // left alone.
    Q_INVOKABLE void resize(int column, qreal width);

signals:
    void inputChanged();
    void widthsChanged();
    // The data columns' widths after a resize by the user, in column order.
    void resized(const QList<qreal> &dataWidths);

private:
    void update();

    qreal m_areaWidth = 0;
    int m_labelCount = 0;
    bool m_hasMenu = false;
    qreal m_scrollbarThickness = 0;
    QList<qreal> m_columnWidths;
    QList<qreal> m_columnFractions;
    bool m_reportsWidths = false;

    QList<qreal> m_widths;
    qreal m_available = 0;
    qreal m_maximum = 0;
    bool m_made = false;
};
