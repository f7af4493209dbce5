#pragma once

// A polygon whose corners are circular arcs. It keeps its outline twice: as
// features (each corner and each side with its own cubics, which morphing
// pairs) and as one flat closed list of cubics (which drawing and morphing
// consume). Immutable value; copies share their lists.

#include "shapes/shapes/corner_rounding.h"
#include "shapes/shapes/cubic.h"
#include "shapes/shapes/feature.h"
#include "shapes/shapes/utils.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <functional>

namespace shapes {

class RoundedPolygon {
public:
    // Builds the outline from the features: it starts halfway along the first
    // feature's middle cubic when that feature has three cubics (a rounded
    // corner), and zero-length cubics are merged into their neighbours.
    RoundedPolygon(QList<Feature> features, QPointF center);

    // The same rounding at every vertex; centre (0, 0). Throws
    // std::invalid_argument "Polygons must have at least 3 vertices".
    static RoundedPolygon fromVertices(const QList<QPointF> &vertices, CornerRounding rounding = {});
    // A regular polygon around the origin, vertex k at angle k·2π/count.
    static RoundedPolygon fromNumVertices(int count, double radius = 1, CornerRounding rounding = {});

    const QList<Feature> &features() const { return m_features; }
    QPointF center() const { return m_center; }
    const QList<Cubic> &cubics() const { return m_cubics; }

    // Scaled and moved so that the longer side spans 0 to 1 and the shorter
    // one is centred in 0 to 1. A polygon without extent (a point) is only
    // moved, its point to (0.5, 0.5).
    RoundedPolygon normalized() const;
    // Every feature transformed (corners keep their convex flag), the centre
    // too, and the outline rebuilt.
    RoundedPolygon transformed(const std::function<QPointF(QPointF)> &f) const;
    // The bounds of the outline's cubics, control points included.
    QRectF calculateBounds() const;

    QString toString() const;

    friend bool operator==(const RoundedPolygon &a, const RoundedPolygon &b) {
        return samePoint(a.m_center, b.m_center) && a.m_features == b.m_features;
    }
    friend bool operator!=(const RoundedPolygon &a, const RoundedPolygon &b) { return !(a == b); }

private:
    QList<Feature> m_features;
    QPointF m_center;
    QList<Cubic> m_cubics;
};

size_t qHash(const RoundedPolygon &p, size_t seed = 0);

} // namespace shapes
