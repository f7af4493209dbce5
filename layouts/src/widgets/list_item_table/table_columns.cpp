/*
 * Computes the widths of a table's columns and lets the user change them. Each setter stores its
 * input, emits inputChanged and then calls update(), so a handler of inputChanged still sees the
 * old widths. update() decides whether to make the widths anew; setters that change the set or the
 * source of the columns clear m_made first to force that. The static functions hold the
 * arithmetic, while resize() edits one stored width in place.
 */
#include "layouts/src/widgets/list_item_table/table_columns.h"

#include <algorithm>
#include <cmath>

TableColumns::TableColumns(QObject *parent)
    : QObject(parent)
{
    update();
}

qreal TableColumns::availableFor(qreal areaWidth, bool hasMenu, qreal scrollbarThickness)
{
    // A thickness that is negative or not finite counts as 0. An area of 1000 with a menu and a
    // scroll bar of 12 leaves 1000 - 52 - 52 - 12 = 884.
    const qreal thickness = std::isfinite(scrollbarThickness) && scrollbarThickness > 0 ? scrollbarThickness : 0;
    const qreal area = std::isfinite(areaWidth) ? areaWidth : 0;
    return std::max<qreal>(0, area - fixedColumnWidth - (hasMenu ? fixedColumnWidth : 0) - thickness);
}

bool TableColumns::usable(const QList<qreal> &values, int labelCount)
{
    if (labelCount <= 0 || values.size() != labelCount)
        return false;
    return std::all_of(values.begin(), values.end(), [](qreal v) { return std::isfinite(v) && v > 0; });
}

QList<qreal> TableColumns::dataWidthsFor(qreal available, int labelCount, const QList<qreal> &widths,
                                         const QList<qreal> &fractions)
{
    if (labelCount <= 0)
        return {};
    // Usable widths are taken as they are, even when their sum differs from the available width.
    // Fractions need not add up to 1 either: 0.5 and 0.25 of 800 give 400 and 200.
    if (usable(widths, labelCount))
        return widths;
    QList<qreal> result;
    result.reserve(labelCount);
    if (usable(fractions, labelCount)) {
        for (qreal f : fractions)
            result.append(f * available);
        return result;
    }
    for (int i = 0; i < labelCount; ++i)
        result.append(available / labelCount);
    return result;
}

QList<qreal> TableColumns::fullWidthsFor(qreal available, int labelCount, bool hasMenu, const QList<qreal> &widths,
                                         const QList<qreal> &fractions)
{
    QList<qreal> result{fixedColumnWidth};
    result.append(dataWidthsFor(available, labelCount, widths, fractions));
    if (hasMenu)
        result.append(fixedColumnWidth);
    return result;
}

qreal TableColumns::minimumFor(qreal available)
{
    return std::max<qreal>(0, std::min(smallestResizeWidth, available));
}

void TableColumns::setAreaWidth(qreal value)
{
    if (!std::isfinite(value))
        value = 0;
    // qFuzzyCompare is unreliable when one side is 0, so both are moved up by 1.
    if (qFuzzyCompare(m_areaWidth + 1, value + 1))
        return;
    m_areaWidth = value;
    emit inputChanged();
    update();
}

void TableColumns::setLabelCount(int value)
{
    value = std::max(0, value);
    if (m_labelCount == value)
        return;
    m_labelCount = value;
    m_made = false; // other columns: made anew
    emit inputChanged();
    update();
}

void TableColumns::setHasMenu(bool value)
{
    if (m_hasMenu == value)
        return;
    m_hasMenu = value;
    // The menu column adds or removes an entry, so the old list no longer fits.
    m_made = false;
    emit inputChanged();
    update();
}

void TableColumns::setScrollbarThickness(qreal value)
{
    if (m_scrollbarThickness == value)
        return;
    m_scrollbarThickness = value;
    emit inputChanged();
    update();
}

void TableColumns::setColumnWidths(const QList<qreal> &value)
{
    if (m_columnWidths == value)
        return;
    m_columnWidths = value;
    m_made = false; // the caller's new widths (or their absence) take effect
    emit inputChanged();
    update();
}

void TableColumns::setColumnFractions(const QList<qreal> &value)
{
    if (m_columnFractions == value)
        return;
    m_columnFractions = value;
    // Fractions force a remake only where they can be the source of the widths; a table under the
    // caller's control keeps its present ones.
    if (!usable(m_columnWidths, m_labelCount) && !m_reportsWidths)
        m_made = false;
    emit inputChanged();
    update();
}

void TableColumns::setReportsWidths(bool value)
{
    if (m_reportsWidths == value)
        return;
    m_reportsWidths = value;
    emit inputChanged();
    update();
}

QList<qreal> TableColumns::dataWidths() const
{
    if (m_widths.size() < 1)
        return {};
    // For 52, 300, 300, 52 with a menu, end is 3 and mid(1, 2) gives the two 300s.
    const qsizetype end = m_widths.size() - (m_hasMenu ? 1 : 0);
    return m_widths.mid(1, std::max<qsizetype>(0, end - 1));
}

qreal TableColumns::totalWidth() const
{
    qreal total = 0;
    for (qreal w : m_widths)
        total += w;
    return total;
}

qreal TableColumns::widthOf(int column) const
{
    return column >= 0 && column < m_widths.size() ? m_widths.at(column) : 0;
}

bool TableColumns::isFixed(int column) const
{
    return column == 0 || (m_hasMenu && column == m_widths.size() - 1);
}

void TableColumns::resize(int column, qreal width)
{
    if (column < 0 || column >= m_widths.size() || isFixed(column) || !std::isfinite(width))
        return;
    // With 150 available both bounds are 150; with 800 they are 200 and 800.
    const qreal clamped = std::clamp(width, minimumWidth(), std::max(minimumWidth(), m_maximum));
    if (m_widths.at(column) != clamped) {
        m_widths[column] = clamped;
        emit widthsChanged();
    }
    // Sent even when clamping left the width as it was.
    emit resized(dataWidths());
}

void TableColumns::update()
{
    const qreal available = availableFor(m_areaWidth, m_hasMenu, m_scrollbarThickness);
    const bool controlled = usable(m_columnWidths, m_labelCount) || m_reportsWidths;
    const bool widthChanged = available != m_available;
    // Columns laid out in no space yet count as not made.
    const bool remake = !m_made || m_available <= 0 || (widthChanged && !controlled);
    // Inputs that alter neither the columns nor their space end here without a signal.
    if (!remake && !widthChanged)
        return;
    if (remake) {
        m_widths = fullWidthsFor(available, m_labelCount, m_hasMenu, m_columnWidths, m_columnFractions);
        m_made = true;
    }
    // A controlled table gets here with its widths untouched; widthsChanged is still due, because
    // the available width and the resize range share that signal.
    m_available = available;
    m_maximum = available;
    emit widthsChanged();
}
