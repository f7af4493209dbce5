/*
 * Computes where a popup menu goes, how tall its sheet form may be and when its entries fade in.
 * The functions in PopupMenuGeometry do the arithmetic on plain values; fit() first has
 * subScreens() split the view, picks one piece and then clamps the menu into it. The
 * PopupMenuLayout singleton only converts between QML maps and those functions and keeps no state
 * between calls.
 */
#include "layouts/src/utils/popup_menu_layout.h"

#include <QJSEngine>
#include <QQmlEngine>

#include <algorithm>
#include <cmath>
#include <limits>

namespace PopupMenuGeometry {

QList<QRectF> subScreens(const QRectF &view, const QList<QRectF> &avoid)
{
    QList<QRectF> screens{view};
    for (const QRectF &feature : avoid) {
        QList<QRectF> next;
        for (const QRectF &screen : screens) {
            const QRectF cut = screen.intersected(feature);
            // A feature that misses this piece, or has no width or height, leaves it whole.
            if (cut.isEmpty()) {
                next.append(screen);
                continue;
            }
            // The parts left, right, above and below the feature.
            if (cut.left() > screen.left())
                next.append(QRectF(QPointF(screen.left(), screen.top()), QPointF(cut.left(), screen.bottom())));
            // The side parts take the full height and the parts above and below only the width of
            // the cut, so they do not overlap. A cut from x 390 to 410 through the full height of
            // an 800 wide view leaves 0 to 390 and 410 to 800.
            if (cut.right() < screen.right())
                next.append(QRectF(QPointF(cut.right(), screen.top()), QPointF(screen.right(), screen.bottom())));
            if (cut.top() > screen.top())
                next.append(QRectF(QPointF(cut.left(), screen.top()), QPointF(cut.right(), cut.top())));
            if (cut.bottom() < screen.bottom())
                next.append(QRectF(QPointF(cut.left(), cut.bottom()), QPointF(cut.right(), screen.bottom())));
        }
        // The next feature is cut out of the pieces left so far, not out of the original view.
        screens = next;
    }
    // Features that cover the whole view leave no piece, and fit() needs at least one to choose
    // from.
    return screens.isEmpty() ? QList<QRectF>{view} : screens;
}

QPointF fit(const MenuPosition &position, const QSizeF &view, const QMarginsF &insets, const QSizeF &menu,
            bool rightToLeft, const QList<QRectF> &avoid)
{
    const qreal W = view.width();
    const qreal H = view.height();
    qreal x = 0;
    // With W 800, left 700, right 100 and a menu 200 wide, x becomes 800 - 100 - 200 = 500, so the
    // menu ends at 700.
    if (position.left > position.right || (position.left == position.right && rightToLeft))
        x = W - position.right - menu.width();
    else
        x = position.left;
    qreal y = position.top;

    // The sub-screen whose centre is nearest to the position's centre.
    const QRectF anchor(QPointF(position.left, position.top), QPointF(W - position.right, H - position.bottom));
    const QPointF centre = anchor.center();
    QRectF S;
    qreal best = std::numeric_limits<qreal>::infinity();
    for (const QRectF &screen : subScreens(QRectF(0, 0, W, H), avoid)) {
        const QPointF d = screen.center() - centre;
        const qreal distance = std::hypot(d.x(), d.y());
        // The strict comparison keeps the earlier piece on a tie, so a left part wins over a right
        // one.
        if (distance < best) {
            best = distance;
            S = screen;
        }
    }

    const qreal m = screenMargin;
    // On a piece from 0 to 800 without insets, a 200 wide menu at x 650 would end at 850, past
    // 792, and moves to 592.
    if (x < S.left() + m + insets.left())
        x = S.left() + m + insets.left();
    else if (x + menu.width() > S.right() - m - insets.right())
        x = S.right() - menu.width() - m - insets.right();
    if (y < S.top() + m + insets.top())
        y = S.top() + m + insets.top();
    else if (y + menu.height() > S.bottom() - m - insets.bottom())
        y = S.bottom() - menu.height() - m - insets.bottom();
    return {x, y};
}

SheetExtents sheetExtents(int entries, qreal bottomInset, qreal viewHeight, bool material3)
{
    const qreal available = viewHeight - (material3 ? 48 : 0);
    const qreal wanted = 56.0 * std::max(0, entries) + std::max<qreal>(0, bottomInset);
    // Under Material 3 with a view height of 848, 800 is available: 5 entries want 280, so r =
    // 0.35 sets all three sizes, while 10 want 560, so r = 0.7 gives 0.5, 0.5 and 0.7.
    const qreal r = available > 0 && std::isfinite(available) ? std::max<qreal>(0, wanted / available) : 1.0;
    const qreal initial = std::min<qreal>(r, 0.5);
    return {initial, initial, std::min<qreal>(r, 0.8)};
}

std::pair<qreal, qreal> entryInterval(int index, int count)
{
    // For 3 entries u = 1 / 4.5, about 0.222: entry 0 runs from 0.222 to 0.556 and entry 2 from
    // 0.667 to 1. Neighbours overlap by half a u.
    const qreal u = 1.0 / (std::max(0, count) + 1.5);
    const qreal start = (index + 1) * u;
    return {start, std::min<qreal>(start + 1.5 * u, 1.0)};
}

} // namespace PopupMenuGeometry

PopupMenuLayout *PopupMenuLayout::create(QQmlEngine *, QJSEngine *)
{
    static PopupMenuLayout *layout = new PopupMenuLayout;
    QJSEngine::setObjectOwnership(layout, QJSEngine::CppOwnership);
    return layout;
}

QPointF PopupMenuLayout::fit(const QVariantMap &position, const QSizeF &view, const QVariantMap &insets,
                             const QSizeF &menu, bool rightToLeft) const
{
    // A key absent from the map reads as 0, which is how empty insets work.
    const MenuPosition at{position.value("left").toReal(), position.value("top").toReal(),
                          position.value("right").toReal(), position.value("bottom").toReal()};
    const QMarginsF margins(insets.value("left").toReal(), insets.value("top").toReal(), insets.value("right").toReal(),
                            insets.value("bottom").toReal());
    // No rectangles to avoid are passed, so menus placed from QML are clamped to the whole view.
    return PopupMenuGeometry::fit(at, view, margins, menu, rightToLeft);
}

QVariantMap PopupMenuLayout::sheetExtents(int entries, qreal bottomInset, qreal viewHeight, bool material3) const
{
    const auto e = PopupMenuGeometry::sheetExtents(entries, bottomInset, viewHeight, material3);
    return {{"initial", e.initial}, {"minimum", e.minimum}, {"maximum", e.maximum}};
}

QVariantMap PopupMenuLayout::entryInterval(int index, int count) const
{
    const auto [start, end] = PopupMenuGeometry::entryInterval(index, count);
    return {{"start", start}, {"end", end}};
}
