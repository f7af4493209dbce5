#pragma once

// Geometric checks shared by the shape tests.

#include "shapes/shapes/cubic.h"

#include <QList>
#include <QPointF>

namespace shapecheck {

// Points along the outline, `perCubic` of them per cubic.
QList<QPointF> sample(const QList<shapes::Cubic> &cubics, int perCubic = 64);
// The largest distance from a point of `cubics` to the outline `reference`.
double largestDistanceTo(const QList<shapes::Cubic> &cubics, const QList<shapes::Cubic> &reference);
// Length of the outline, measured finely.
double outlineLength(const QList<shapes::Cubic> &cubics);
// Each cubic ends where the next begins, and the last where the first begins.
bool isClosedChain(const QList<shapes::Cubic> &cubics, double tolerance = 1e-9);
bool near(QPointF a, QPointF b, double tolerance = 1e-9);
bool allFinite(const QList<shapes::Cubic> &cubics);

} // namespace shapecheck
