#pragma once

#include <QList>
#include <QObject>
#include <QVariant>
#include <QVariantMap>
#include <QtQmlIntegration/qqmlintegration.h>

#include <cstdint>
#include <vector>

// What a sectioned view is laid out from: the width it is given, the gaps,
// the tile size, the tiles per row (span 1: a list; 0 or less: derived from
// the width), the sections with their item counts and optional header rows.
struct SectionedParams
{
    double width = 0;
    double paddingLeft = 0;
    double paddingRight = 0;
    double margin = 0;
    int span = 0;
    bool headers = false;
    int sectionCount = 0;
    double headerExtent = 0;
    const int *itemCounts = nullptr;
    int itemCountsSize = 0;
    double itemWidth = 0;
    double itemHeight = 0;
};

// The effective metrics of one layout pass: gap m', tiles per row s (at least
// 1), the tile size w × h handed to the items (finite, never negative), and
// whether the view is a list (one item per row, rows h high, no gaps).
struct SectionedMetrics
{
    double margin = 0;
    int span = 1;
    double itemWidth = 0;
    double itemHeight = 0;
    bool list = true;

    bool operator==(const SectionedMetrics &) const = default;
};

// A row of the view: its section, and the item row inside that section, or -1
// for the section's header row.
struct SectionedRow
{
    int section = -1;
    int position = -1;
    bool operator==(const SectionedRow &) const = default;
};

// The row model of a sectioned grid or list, kept as two small tables per
// section (first row index, first row offset) and nothing per row, so that
// the height of the whole content, the offset of every row, the row at any
// offset and the item at any offset are exact and cheap for any size of
// library. Offsets are measured from the top of the content, inside the
// view's top padding.
class SectionedTables
{
public:
    static SectionedMetrics metrics(const SectionedParams &params);

    // Recomputes the metrics and tables. Missing item counts (a list shorter
    // than the section count) and negative ones count as no items.
    void build(const SectionedParams &params);

    const SectionedMetrics &metrics() const { return m_metrics; }
    int sectionCount() const { return int(m_headerIndices.size()); }
    int totalRowCount() const { return m_totalRowCount; }
    // The height of all rows together.
    double extent() const { return m_extent; }
    int itemCount(int section) const;
    bool headers() const { return m_headers; }
    double headerExtent() const { return m_headerExtent; }

    // First row of a section and its offset; -1 / 0 outside the tables.
    int headerIndex(int section) const;
    double headerOffset(int section) const;

    // The section and item row of a row index; section -1 outside the rows.
    SectionedRow indexToPosition(int row) const;
    double rowHeight(int row) const;
    double rowY(int row) const;
    // The row under an offset, clamped to the rows (-1 when there are none).
    int rowAt(double offset) const;
    // The item the mobile scrollbar names at a content offset d: section and
    // item index, or section -1 when that place holds no item (an empty
    // section's header, or no sections at all).
    SectionedRow itemAt(double offset) const;

    // Whether the last build had fewer item counts than sections.
    bool shortCounts() const { return m_shortCounts; }

    // Memory held by the tables.
    std::size_t tableBytes() const;

private:
    int sectionOfRow(int row) const;
    int sectionAtOffset(double offset) const;
    double itemRowHeight() const;

    SectionedMetrics m_metrics;
    bool m_headers = false;
    double m_headerExtent = 0;
    std::vector<std::int32_t> m_headerIndices;
    std::vector<double> m_headerOffsets;
    std::vector<std::int32_t> m_itemCounts;
    int m_totalRowCount = 0;
    double m_extent = 0;
    bool m_shortCounts = false;
};

// The QML face of SectionedTables: set the inputs, read the metrics and ask
// for rows. Rebuilds its tables when an input changes and then emits
// layoutChanged().
class SectionedLayout : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal width READ width WRITE setWidth NOTIFY inputsChanged FINAL)
    Q_PROPERTY(qreal paddingLeft READ paddingLeft WRITE setPaddingLeft NOTIFY inputsChanged FINAL)
    Q_PROPERTY(qreal paddingRight READ paddingRight WRITE setPaddingRight NOTIFY inputsChanged FINAL)
    Q_PROPERTY(qreal margin READ margin WRITE setMargin NOTIFY inputsChanged FINAL)
    Q_PROPERTY(int span READ span WRITE setSpan NOTIFY inputsChanged FINAL)
    Q_PROPERTY(bool headers READ headers WRITE setHeaders NOTIFY inputsChanged FINAL)
    Q_PROPERTY(int sectionCount READ sectionCount WRITE setSectionCount NOTIFY inputsChanged FINAL)
    Q_PROPERTY(qreal headerExtent READ headerExtent WRITE setHeaderExtent NOTIFY inputsChanged FINAL)
    // A list (or JS array) of whole numbers.
    Q_PROPERTY(QVariant itemCounts READ itemCountsVariant WRITE setItemCountsVariant NOTIFY inputsChanged FINAL)
    Q_PROPERTY(qreal itemWidth READ itemWidth WRITE setItemWidth NOTIFY inputsChanged FINAL)
    Q_PROPERTY(qreal itemHeight READ itemHeight WRITE setItemHeight NOTIFY inputsChanged FINAL)
    Q_PROPERTY(int alignment READ alignment WRITE setAlignment NOTIFY inputsChanged FINAL)

    Q_PROPERTY(qreal effectiveMargin READ effectiveMargin NOTIFY layoutChanged FINAL)
    Q_PROPERTY(int effectiveSpan READ effectiveSpan NOTIFY layoutChanged FINAL)
    Q_PROPERTY(qreal effectiveItemWidth READ effectiveItemWidth NOTIFY layoutChanged FINAL)
    Q_PROPERTY(qreal effectiveItemHeight READ effectiveItemHeight NOTIFY layoutChanged FINAL)
    Q_PROPERTY(bool list READ list NOTIFY layoutChanged FINAL)
    Q_PROPERTY(int totalRowCount READ totalRowCount NOTIFY layoutChanged FINAL)
    Q_PROPERTY(qreal extent READ extent NOTIFY layoutChanged FINAL)
    Q_PROPERTY(qreal headerLeft READ headerLeft NOTIFY layoutChanged FINAL)
    Q_PROPERTY(qreal headerRight READ headerRight NOTIFY layoutChanged FINAL)

public:
    // How a grid row's tiles and a header are placed across the width.
    enum Alignment { Start, Center, End };
    Q_ENUM(Alignment)

    explicit SectionedLayout(QObject *parent = nullptr);

    qreal width() const { return m_params.width; }
    void setWidth(qreal value);
    qreal paddingLeft() const { return m_params.paddingLeft; }
    void setPaddingLeft(qreal value);
    qreal paddingRight() const { return m_params.paddingRight; }
    void setPaddingRight(qreal value);
    qreal margin() const { return m_params.margin; }
    void setMargin(qreal value);
    int span() const { return m_params.span; }
    void setSpan(int value);
    bool headers() const { return m_params.headers; }
    void setHeaders(bool value);
    int sectionCount() const { return m_params.sectionCount; }
    void setSectionCount(int value);
    qreal headerExtent() const { return m_params.headerExtent; }
    void setHeaderExtent(qreal value);
    QList<int> itemCounts() const { return m_itemCounts; }
    void setItemCounts(const QList<int> &value);
    QVariant itemCountsVariant() const;
    void setItemCountsVariant(const QVariant &value);
    qreal itemWidth() const { return m_params.itemWidth; }
    void setItemWidth(qreal value);
    qreal itemHeight() const { return m_params.itemHeight; }
    void setItemHeight(qreal value);
    int alignment() const { return m_alignment; }
    void setAlignment(int value);

    qreal effectiveMargin() const { return m_tables.metrics().margin; }
    int effectiveSpan() const { return m_tables.metrics().span; }
    qreal effectiveItemWidth() const { return m_tables.metrics().itemWidth; }
    qreal effectiveItemHeight() const { return m_tables.metrics().itemHeight; }
    bool list() const { return m_tables.metrics().list; }
    int totalRowCount() const { return m_tables.totalRowCount(); }
    qreal extent() const { return m_tables.extent(); }
    // The insets of a header row inside the padded width.
    qreal headerLeft() const;
    qreal headerRight() const;

    const SectionedTables &tables() const { return m_tables; }

    // {section, position}; position -1 for a header row, section -1 outside.
    Q_INVOKABLE QVariantMap indexToPosition(int row) const;
    Q_INVOKABLE qreal rowY(int row) const { return m_tables.rowY(row); }
    Q_INVOKABLE qreal rowHeight(int row) const { return m_tables.rowHeight(row); }
    Q_INVOKABLE int rowAt(qreal offset) const { return m_tables.rowAt(offset); }
    Q_INVOKABLE int headerIndex(int section) const { return m_tables.headerIndex(section); }
    Q_INVOKABLE int itemCount(int section) const { return m_tables.itemCount(section); }
    // The offset of a section's first row; NaN (and a printed warning) for a
    // section outside the tables.
    Q_INVOKABLE qreal headerOffset(int section) const;
    // {section, item} the scrollbar label names at a content offset; section
    // -1 when there is no item there.
    Q_INVOKABLE QVariantMap itemAt(qreal offset) const;
    // The x of a grid slot's tile (from the left edge of the view, padding
    // included); in list mode the item's x.
    Q_INVOKABLE qreal slotX(int slot) const;

signals:
    void inputsChanged();
    void layoutChanged();

private:
    void rebuild();

    SectionedParams m_params;
    QList<int> m_itemCounts;
    int m_alignment = Start;
    SectionedTables m_tables;
    bool m_checkPending = false;
};
