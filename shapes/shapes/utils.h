#pragma once

// Small vector helpers shared by the cubic segments, the rounded polygons and
// the morphing. Coordinates use the screen convention: x to the right, y down.

#include <QPointF>
#include <QString>

namespace shapes {

// Linear interpolation a + (b - a)·t, not clamped.
inline QPointF lerp(QPointF a, QPointF b, double t) { return a + (b - a) * t; }
inline double lerp(double a, double b, double t) { return a + (b - a) * t; }

// |v|.
double distance(QPointF v);

// The unit vector of v. v must not be the zero vector (it has no direction):
// callers check the length first.
QPointF directionVector(QPointF v);

// (-v.y, v.x): v turned a quarter clockwise on a y-down screen.
inline QPointF rotate90(QPointF v) { return {-v.y(), v.x()}; }

inline double dotProduct(QPointF a, QPointF b) { return a.x() * b.x() + a.y() * b.y(); }

// True when b turns clockwise from a on a y-down screen.
inline bool clockwise(QPointF a, QPointF b) { return a.x() * b.y() - a.y() * b.x() > 0; }

// Exact equality of two points (QPointF's operator== is fuzzy, which does not
// agree with a hash).
inline bool samePoint(QPointF a, QPointF b) { return a.x() == b.x() && a.y() == b.y(); }

size_t hashPoint(QPointF p, size_t seed = 0);

// "(x, y)" with the shortest text that reads back as the same numbers.
QString pointToString(QPointF p);

} // namespace shapes
