/*
 * Computes the geometry of a sectioned list or tile grid. The tile metrics come from the width
 * first; a single pass over the sections then records each one's first row and pixel offset, and
 * the lookups between rows, offsets and items search those tables. SectionedLayout holds the
 * inputs, rebuilds the tables when one that feeds them changes and then signals the new layout.
 * Alignment affects only horizontal placement, which is worked out on demand from the current
 * metrics.
 */
#include "layouts/src/widgets/sectioned_layout.h"

#include <QJSValue>
#include <QLoggingCategory>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

Q_LOGGING_CATEGORY(lcSectioned, "sonarell.layouts.sectioned")

namespace {

// A finite, non-negative number; anything else counts as 0.
double size(double value)
{
    return std::isfinite(value) && value > 0 ? value : 0.0;
}

// Tiles per row are bounded so that an absurd width or tile size cannot ask
// for more columns than any screen shows.
constexpr int maxSpan = 1 << 16;

} // namespace

// The span selects the case: 1 is a list, 2 or more a fixed number of stretched columns, and
// anything below 1 derives the columns from the width.
SectionedMetrics SectionedTables::metrics(const SectionedParams &params)
{
    const double W = size(params.width);
    const double P = size(params.paddingLeft) + size(params.paddingRight);
    const double m = size(params.margin);
    const double iw = size(params.itemWidth);
    const double ih = size(params.itemHeight);
    // The tile height that keeps the tile's shape at width w; a tile without a
    // width keeps its given height.
    const auto keepShape = [&](double w) { return iw > 0 ? w * ih / iw : ih; };

    SectionedMetrics out;
    if (params.span == 1) {
        out = {0, 1, W, ih, true};
    } else if (params.span >= 2) {
        const int s = std::min(params.span, maxSpan);
        // A grid of s columns has s + 1 margins, one on each side of every tile. With 340
        // available, margin 10 and 3 columns, a tile is (340 - 40) / 3 = 100 wide. Margins wider
        // than the view give 0, not a negative width.
        const double w = std::max(0.0, (W - P - (s + 1) * m) / s);
        out = {m, s, w, keepShape(w), false};
    } else {
        // Derived from the width. A width that holds at most one tile (or a
        // tile without width) gives two stretched columns, never one or none.
        const double columns = iw > 0 ? std::trunc((W - P - m) / (iw + m)) : 1.0;
        // With 1000 available, margin 10 and tiles 100 wide, trunc(990 / 110) gives 9 columns that
        // keep the given tile size.
        if (columns >= 2) {
            out = {m, int(std::min(columns, double(maxSpan))), iw, ih, false};
        } else {
            // Two columns have three margins. With 200 available, margin 10 and a 150 by 75 tile,
            // only one would fit, so each of the two becomes (200 - 30) / 2 = 85 wide and 42.5
            // high.
            const double w = std::max(0.0, (W - P - 3 * m) / 2);
            out = {m, 2, w, keepShape(w), false};
        }
    }
    // Finite inputs can still overflow in the arithmetic above; such a result becomes 0 here,
    // before it can reach the offsets.
    out.itemWidth = size(out.itemWidth);
    out.itemHeight = size(out.itemHeight);
    return out;
}

void SectionedTables::build(const SectionedParams &params)
{
    // The metrics must be set first: the span and the row height used below are read from them.
    m_metrics = metrics(params);
    m_headers = params.headers;
    m_headerExtent = size(params.headerExtent);
    const int sections = std::max(0, params.sectionCount);
    m_shortCounts = params.itemCountsSize < sections;

    m_headerIndices.resize(sections);
    m_headerOffsets.resize(sections);
    m_itemCounts.resize(sections);
    const int s = m_metrics.span;
    const double rowHeight = itemRowHeight();
    std::int64_t rows = 0;
    double px = 0;
    for (int k = 0; k < sections; ++k) {
        // Sections beyond the supplied counts, and negative counts, are treated as empty.
        const int n = k < params.itemCountsSize && params.itemCounts ? std::max(0, params.itemCounts[k]) : 0;
        m_itemCounts[k] = n;
        // Rows are summed in 64 bits and capped when stored, so huge counts saturate instead of
        // wrapping to negative indices.
        m_headerIndices[k] = std::int32_t(std::min<std::int64_t>(rows, std::numeric_limits<std::int32_t>::max()));
        // Recorded before the header is added, so a section begins at its header, or at its first
        // item row when headers are off.
        m_headerOffsets[k] = px;
        if (m_headers) {
            rows += 1;
            px += m_headerExtent;
        }
        // Rounds up to whole rows: 7 items at span 3 make (7 + 2) / 3 = 3 rows, and 0 items make
        // none. Widening n first keeps the sum from overflowing.
        const std::int64_t c = (std::int64_t(n) + s - 1) / s;
        rows += c;
        px += s == 1 ? n * m_metrics.itemHeight : c * rowHeight;
    }
    m_totalRowCount = int(std::min<std::int64_t>(rows, std::numeric_limits<std::int32_t>::max()));
    m_extent = px;
}

double SectionedTables::itemRowHeight() const
{
    // A grid row includes one margin, so multiplying by this height steps from one row of tiles to
    // the next.
    return m_metrics.list ? m_metrics.itemHeight : m_metrics.itemHeight + m_metrics.margin;
}

int SectionedTables::itemCount(int section) const
{
    return section >= 0 && section < sectionCount() ? m_itemCounts[section] : 0;
}

int SectionedTables::headerIndex(int section) const
{
    return section >= 0 && section < sectionCount() ? m_headerIndices[section] : -1;
}

double SectionedTables::headerOffset(int section) const
{
    return section >= 0 && section < sectionCount() ? m_headerOffsets[section] : 0.0;
}

// Without headers, an empty section has the same first row as the section after it. Taking the
// last match skips the empty ones: counts 0 and 4 both start at row 0, and row 0 belongs to the
// second section. Callers must rule out an empty table first.
int SectionedTables::sectionOfRow(int row) const
{
    // The last section whose first row is at or before the row.
    int low = 0;
    int high = sectionCount() - 1;
    while (low < high) {
        // Rounded up because low moves to mid itself; rounding down would loop forever once high
        // is low + 1.
        const int mid = (low + high + 1) / 2;
        if (m_headerIndices[mid] > row)
            high = mid - 1;
        else
            low = mid;
    }
    return low;
}

SectionedRow SectionedTables::indexToPosition(int row) const
{
    if (row < 0 || row >= m_totalRowCount || sectionCount() == 0)
        return {};
    const int k = sectionOfRow(row);
    if (m_headers && row == m_headerIndices[k])
        return {k, -1};
    // This is a row of tiles within the section, not an item number. With headers, span 3 and
    // counts 7 and 4, the second section starts at row 4, so row 6 gives 6 - 4 - 1 = 1, its second
    // row of tiles.
    return {k, row - m_headerIndices[k] - (m_headers ? 1 : 0)};
}

double SectionedTables::rowHeight(int row) const
{
    const SectionedRow at = indexToPosition(row);
    if (at.section < 0)
        return 0;
    return at.position < 0 ? m_headerExtent : itemRowHeight();
}

double SectionedTables::rowY(int row) const
{
    const SectionedRow at = indexToPosition(row);
    // Rows outside the table map to the nearest end: the top for zero or below, the full extent
    // otherwise.
    if (at.section < 0)
        return row <= 0 ? 0 : m_extent;
    if (at.position < 0)
        return m_headerOffsets[at.section];
    return m_headerOffsets[at.section] + (m_headers ? m_headerExtent : 0) + at.position * itemRowHeight();
}

// Sections of no height share an offset with the next one, and the last of them is chosen. An
// offset above the top gives section 0.
int SectionedTables::sectionAtOffset(double offset) const
{
    // The last section whose first row begins at or before the offset.
    int low = 0;
    int high = sectionCount() - 1;
    while (low < high) {
        const int mid = (low + high + 1) / 2;
        if (m_headerOffsets[mid] > offset)
            high = mid - 1;
        else
            low = mid;
    }
    return low;
}

int SectionedTables::rowAt(double offset) const
{
    if (m_totalRowCount == 0)
        return -1;
    // Written as a negation so that NaN also lands on the first row.
    if (!(offset > 0))
        return 0;
    if (offset >= m_extent)
        return m_totalRowCount - 1;
    const int k = sectionAtOffset(offset);
    const double hh = m_headers ? m_headerExtent : 0;
    const int n = m_itemCounts[k];
    const int rows = int((std::int64_t(n) + m_metrics.span - 1) / m_metrics.span);
    // An offset within the header belongs to the header row, and so does any offset in a section
    // without items, which has no other row.
    if (m_headers && (offset < m_headerOffsets[k] + hh || rows == 0))
        return m_headerIndices[k];
    const double rowHeight = itemRowHeight();
    // With a 40 high header, rows 110 high and a section starting at 0, offset 300 gives floor(260
    // / 110) = 2, which becomes row 3 once the header is counted. A row height of 0 would divide
    // by zero, so it picks the first row.
    int r = rowHeight > 0 ? int(std::floor((offset - m_headerOffsets[k] - hh) / rowHeight)) : 0;
    r = std::clamp(r, 0, std::max(0, rows - 1));
    return std::min(m_headerIndices[k] + (m_headers ? 1 : 0) + r, m_totalRowCount - 1);
}

SectionedRow SectionedTables::itemAt(double d) const
{
    if (sectionCount() == 0)
        return {};
    int k = std::clamp(sectionAtOffset(d), 0, sectionCount() - 1);
    // Past the last item, empty sections without headers have no rows: the
    // place belongs to the last section before them that has items.
    while (!m_headers && k > 0 && m_itemCounts[k] == 0)
        --k;
    const int n = m_itemCounts[k];
    // Reached for an empty section under a header, or without headers when no section up to this
    // one has items.
    if (n == 0)
        return {};
    const double hh = m_headers ? m_headerExtent : 0;
    const double start = m_headerOffsets[k] + hh;
    // A place on the header, or above the top, counts as the section's first item.
    if (!(d >= start))
        return {k, 0};
    const double rowHeight = m_metrics.list ? m_metrics.itemHeight : m_metrics.itemHeight + m_metrics.margin;
    // Gives the first item of the row of tiles. At span 3 with rows 110 high, 250 past the start
    // is row 2, so item 6.
    const double j = rowHeight > 0 ? std::floor((d - start) / rowHeight) * (m_metrics.list ? 1 : m_metrics.span) : 0;
    // Clamped while still a double, because converting an out-of-range value to int is undefined.
    return {k, int(std::clamp(j, 0.0, double(n - 1)))};
}

std::size_t SectionedTables::tableBytes() const
{
    // Counts allocated capacity rather than elements in use.
    return m_headerIndices.capacity() * sizeof(std::int32_t) + m_headerOffsets.capacity() * sizeof(double)
        + m_itemCounts.capacity() * sizeof(std::int32_t);
}

// --- SectionedLayout ---------------------------------------------------------

SectionedLayout::SectionedLayout(QObject *parent) : QObject(parent)
{
    rebuild();
}

// An unchanged value returns early, so setting it again causes neither signals nor a rebuild.
// Handlers of inputsChanged run before the rebuild and still see the old tables; results are
// current from layoutChanged on.
#define SECTIONED_SETTER(name, member)                                                                                 \
    if (m_params.member == value)                                                                                      \
        return;                                                                                                        \
    m_params.member = value;                                                                                           \
    emit inputsChanged();                                                                                              \
    rebuild();

void SectionedLayout::setWidth(qreal value) { SECTIONED_SETTER(width, width) }
void SectionedLayout::setPaddingLeft(qreal value) { SECTIONED_SETTER(paddingLeft, paddingLeft) }
void SectionedLayout::setPaddingRight(qreal value) { SECTIONED_SETTER(paddingRight, paddingRight) }
void SectionedLayout::setMargin(qreal value) { SECTIONED_SETTER(margin, margin) }
void SectionedLayout::setSpan(int value) { SECTIONED_SETTER(span, span) }
void SectionedLayout::setHeaders(bool value) { SECTIONED_SETTER(headers, headers) }
void SectionedLayout::setSectionCount(int value) { SECTIONED_SETTER(sectionCount, sectionCount) }
void SectionedLayout::setHeaderExtent(qreal value) { SECTIONED_SETTER(headerExtent, headerExtent) }
void SectionedLayout::setItemWidth(qreal value) { SECTIONED_SETTER(itemWidth, itemWidth) }
void SectionedLayout::setItemHeight(qreal value) { SECTIONED_SETTER(itemHeight, itemHeight) }

#undef SECTIONED_SETTER

void SectionedLayout::setItemCounts(const QList<int> &value)
{
    if (m_itemCounts == value)
        return;
    m_itemCounts = value;
    emit inputsChanged();
    rebuild();
}

QVariant SectionedLayout::itemCountsVariant() const
{
    return QVariant::fromValue(m_itemCounts);
}

void SectionedLayout::setItemCountsVariant(const QVariant &value)
{
    QVariant plain = value;
    // An array from QML can arrive wrapped in a QJSValue, which has to be unwrapped before it
    // reads as a list. A value that is no list gives no counts, and an entry that is no number
    // gives 0.
    if (plain.canConvert<QJSValue>())
        plain = plain.value<QJSValue>().toVariant();
    QList<int> counts;
    const QVariantList list = plain.toList();
    counts.reserve(list.size());
    for (const QVariant &entry : list)
        counts.append(entry.toInt());
    setItemCounts(counts);
}

void SectionedLayout::setAlignment(int value)
{
    if (value != Start && value != Center && value != End) {
        qCWarning(lcSectioned) << "alignment" << value << "is not start, center or end; start is used";
        value = Start;
    }
    if (m_alignment == value)
        return;
    m_alignment = value;
    emit inputsChanged();
    // The tables hold nothing horizontal, so a new alignment needs the signal but no rebuild.
    emit layoutChanged();
}

void SectionedLayout::rebuild()
{
    // The parameters only point into the list, whose storage may move when it is assigned, so
    // pointer and size are refreshed before every build.
    m_params.itemCounts = m_itemCounts.constData();
    m_params.itemCountsSize = int(m_itemCounts.size());
    m_tables.build(m_params);
    // Inputs arrive one by one: the counts are checked once they have all
    // been set, when the event loop runs next.
    if (m_tables.shortCounts() && !m_checkPending) {
        m_checkPending = true;
        // The pending flag limits this to one check per turn however many inputs change. Passing
        // this as the context drops the call if the layout is destroyed first.
        QTimer::singleShot(0, this, [this] {
            m_checkPending = false;
            if (m_tables.shortCounts())
                qCWarning(lcSectioned) << "item counts for" << m_itemCounts.size() << "of" << m_params.sectionCount
                                       << "sections; the others count as empty";
        });
    }
    emit layoutChanged();
}

qreal SectionedLayout::headerLeft() const
{
    const auto &m = m_tables.metrics();
    switch (m_alignment) {
    case Center:
        // Centres the block of tiles in the full width: 1000 wide with 3 tiles of 200 and margin
        // 10 leaves (1000 - 600 - 20) / 2 = 190.
        return std::max(0.0, (size(m_params.width) - m.span * m.itemWidth - m.margin * (m.span - 1)) / 2);
    case End:
        return 0;
    default:
        return size(m_params.paddingLeft);
    }
}

qreal SectionedLayout::headerRight() const
{
    switch (m_alignment) {
    case Center:
        return headerLeft();
    case End:
        return size(m_params.paddingRight);
    default:
        return 0;
    }
}

QVariantMap SectionedLayout::indexToPosition(int row) const
{
    const SectionedRow at = m_tables.indexToPosition(row);
    return {{QStringLiteral("section"), at.section}, {QStringLiteral("position"), at.position}};
}

qreal SectionedLayout::headerOffset(int section) const
{
    if (section < 0 || section >= m_tables.sectionCount()) {
        // The table itself answers 0 for a missing section, which would look like the top, so the
        // range is checked here and NaN returned.
        qCWarning(lcSectioned) << "no section" << section << "among" << m_tables.sectionCount();
        return std::numeric_limits<qreal>::quiet_NaN();
    }
    return m_tables.headerOffset(section);
}

QVariantMap SectionedLayout::itemAt(qreal offset) const
{
    const SectionedRow at = m_tables.itemAt(offset);
    return {{QStringLiteral("section"), at.section}, {QStringLiteral("item"), at.position}};
}

qreal SectionedLayout::slotX(int slot) const
{
    const auto &m = m_tables.metrics();
    const double left = size(m_params.paddingLeft);
    // A list has one column, so neither slot nor alignment matters.
    if (m.list)
        return left;
    const double inner = size(m_params.width) - left - size(m_params.paddingRight) - m.margin;
    // The width left over by tiles that keep their given size. Stretched columns fill the row, so
    // it is 0 there and the alignment has no effect.
    const double free = std::max(0.0, inner - m.span * (m.itemWidth + m.margin));
    const double lead = m_alignment == Center ? free / 2 : m_alignment == End ? free : 0;
    // With width 1000, no padding, margin 10 and 4 tiles of 200, 150 is free. Slot 0 then stands
    // at 10 for start, 85 for center and 160 for end, where the last tile stops at 990, one margin
    // from the edge.
    return left + m.margin / 2 + lead + slot * (m.itemWidth + m.margin) + m.margin / 2;
}
