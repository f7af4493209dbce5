#pragma once

// Drawable paths from outlines of cubics.

#include "shapes/shapes/cubic.h"

#include <QList>
#include <QPainterPath>
#include <QRectF>

namespace shapes {

// Move to the first anchor, then one cubic curve per cubic; not explicitly
// closed (the outlines end where they begin). Empty for no cubics.
QPainterPath cubicsListToPath(const QList<Cubic> &cubics);

// The outline, expected in the unit square, fitted into the largest square
// centred in rect.
QPainterPath roundedPolygonToPath(const QList<Cubic> &cubics, const QRectF &rect);

} // namespace shapes
