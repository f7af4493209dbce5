/*
 * Chains cubics into one painter path and scales it from the unit square to a target rectangle.
 */
#include "shapes/rounded_polygon_to_path.h"

#include <QTransform>

#include <algorithm>

namespace shapes {

QPainterPath cubicsListToPath(const QList<Cubic> &cubics) {
    QPainterPath path;
    if (cubics.isEmpty())
        return path;
    // One element for the move and three for each curve: 8 cubics need 25.
    path.reserve(int(cubics.size()) * 3 + 1);
    path.moveTo(cubics.first().anchor0());
    // Only the first anchor 0 is used; each curve starts where the last one ended, so the cubics
    // must be contiguous.
    for (const Cubic &c : cubics)
        path.cubicTo(c.control0(), c.control1(), c.anchor1());
    return path;
}

QPainterPath roundedPolygonToPath(const QList<Cubic> &cubics, const QRectF &rect) {
    const QPainterPath path = cubicsListToPath(cubics);
    // Contain fitting of the unit square: the largest square centred in rect.
    const double side = std::max(0.0, std::min(rect.width(), rect.height()));
    // A 200 by 100 rectangle at the origin gives side 100, left 50 and top 0, so the unit point
    // (0.5, 0.5) lands on (100, 50).
    const QRectF destination(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    QTransform transform;
    transform.translate(destination.left(), destination.top());
    transform.scale(destination.width(), destination.height());
    return transform.map(path);
}

} // namespace shapes
