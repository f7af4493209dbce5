/*
 * Produces the painter path of a polygon border and interpolates between two borders. A border
 * keeps both a polygon and the cubics it draws: they agree when it is built from a polygon alone,
 * but an interpolated border holds in-between cubics next to an unchanged polygon. Interpolating
 * such a result again therefore starts from its polygon, not from the outline it shows.
 */
#include "shapes/rounded_polygon_border.h"

#include "shapes/rounded_polygon_to_path.h"
#include "shapes/shapes/morph.h"

#include <QTransform>

namespace shapes {

// Reads the cubics from m_polygon because the parameter has been moved from; this needs m_polygon
// to stay declared before m_cubics.
RoundedPolygonBorder::RoundedPolygonBorder(RoundedPolygon polygon)
    : m_polygon(std::move(polygon)), m_cubics(m_polygon.cubics()) {}

RoundedPolygonBorder::RoundedPolygonBorder(RoundedPolygon polygon, QList<Cubic> cubics, double rotation)
    : m_polygon(std::move(polygon)), m_cubics(std::move(cubics)), m_rotation(rotation) {}

QPainterPath RoundedPolygonBorder::getInnerPath(const QRectF &rect, Qt::LayoutDirection) const {
    const QPainterPath path = roundedPolygonToPath(m_cubics, rect);
    if (m_rotation == 0)
        return path;
    const QPointF centre = rect.center();
    QTransform transform;
    // A point goes through these calls in reverse order: the centre moves to the origin, the turn
    // happens there, then the centre moves back.
    transform.translate(centre.x(), centre.y());
    transform.rotateRadians(m_rotation);
    transform.translate(-centre.x(), -centre.y());
    return transform.map(path);
}

RoundedPolygonBorder RoundedPolygonBorder::scale(double) const { return *this; }

RoundedPolygonBorder RoundedPolygonBorder::lerpTo(const RoundedPolygonBorder *other, double t) const {
    if (!other)
        return scale(1 - t);
    const Morph morph(m_polygon, other->m_polygon);
    // The rotation is interpolated linearly: from 0.2 to 0.6 at t = 0.5 it is 0.2 + 0.4 * 0.5 =
    // 0.4.
    return RoundedPolygonBorder(m_polygon, morph.asCubics(t), m_rotation + (other->m_rotation - m_rotation) * t);
}

RoundedPolygonBorder RoundedPolygonBorder::lerpFrom(const RoundedPolygonBorder *other, double t) const {
    if (!other)
        return scale(t);
    // Built from other to this border, so t = 0 shows other's outline and t = 1 this one's.
    const Morph morph(other->m_polygon, m_polygon);
    return RoundedPolygonBorder(m_polygon, morph.asCubics(t), other->m_rotation + (m_rotation - other->m_rotation) * t);
}

size_t qHash(const RoundedPolygonBorder &border, size_t seed) {
    seed = qHash(border.polygon(), seed);
    for (const Cubic &c : border.cubics())
        seed = qHash(c, seed);
    return qHashMulti(seed, border.rotation());
}

} // namespace shapes
