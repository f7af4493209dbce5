#pragma once

// A rounded polygon as the outline of a control: drawn fitted into the
// largest square of a rectangle and turned by `rotation` (radians) about the
// rectangle's centre. Interpolating between two borders morphs their
// polygons. Immutable value.

#include "shapes/shapes/cubic.h"
#include "shapes/shapes/rounded_polygon.h"

#include <QList>
#include <QPainterPath>
#include <QRectF>

namespace shapes {

class RoundedPolygonBorder {
public:
    // The polygon's own outline, no rotation.
    explicit RoundedPolygonBorder(RoundedPolygon polygon);
    RoundedPolygonBorder(RoundedPolygon polygon, QList<Cubic> cubics, double rotation);

    const QList<Cubic> &cubics() const { return m_cubics; }
    const RoundedPolygon &polygon() const { return m_polygon; }
    double rotation() const { return m_rotation; }

    // The outline in rect; the text direction has no effect.
    QPainterPath getInnerPath(const QRectF &rect, Qt::LayoutDirection direction = Qt::LeftToRight) const;
    QPainterPath getOuterPath(const QRectF &rect, Qt::LayoutDirection direction = Qt::LeftToRight) const {
        return getInnerPath(rect, direction);
    }
    // The outline is fitted to the rectangle it is drawn in, so scaling leaves
    // the border as it is.
    RoundedPolygonBorder scale(double factor) const;

    // Morph from this border's polygon to other's at t (not clamped); the
    // result keeps this border's polygon. No other border: this border.
    RoundedPolygonBorder lerpTo(const RoundedPolygonBorder *other, double t) const;
    // Morph from other's polygon to this border's at t; the result keeps this
    // border's polygon. No other border: this border.
    RoundedPolygonBorder lerpFrom(const RoundedPolygonBorder *other, double t) const;

    friend bool operator==(const RoundedPolygonBorder &a, const RoundedPolygonBorder &b) {
        return a.m_polygon == b.m_polygon && a.m_cubics == b.m_cubics && a.m_rotation == b.m_rotation;
    }
    friend bool operator!=(const RoundedPolygonBorder &a, const RoundedPolygonBorder &b) { return !(a == b); }

private:
    RoundedPolygon m_polygon;
    QList<Cubic> m_cubics;
    double m_rotation = 0;
};

size_t qHash(const RoundedPolygonBorder &border, size_t seed = 0);

} // namespace shapes
