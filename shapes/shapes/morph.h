#pragma once

// Turns one rounded polygon into another: both outlines are measured, their
// corners paired, and both are cut into the same number of cubics that
// correspond one to one. A frame only interpolates each pair point by point.
// Immutable once built.

#include "shapes/shapes/cubic.h"
#include "shapes/shapes/rounded_polygon.h"

#include <QList>

#include <utility>

namespace shapes {

class Morph {
public:
    Morph(RoundedPolygon start, RoundedPolygon end);

    // The outline at progress (not clamped: values outside 0 … 1, as an
    // elastic curve gives, extrapolate every point linearly). The last cubic
    // ends where the first begins.
    QList<Cubic> asCubics(double progress) const;

    const RoundedPolygon &start() const { return m_start; }
    const RoundedPolygon &end() const { return m_end; }
    const QList<std::pair<Cubic, Cubic>> &morphMatch() const { return m_morphMatch; }

    static QList<std::pair<Cubic, Cubic>> match(const RoundedPolygon &start, const RoundedPolygon &end);

private:
    RoundedPolygon m_start;
    RoundedPolygon m_end;
    QList<std::pair<Cubic, Cubic>> m_morphMatch;
};

} // namespace shapes
