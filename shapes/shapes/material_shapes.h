#pragma once

// The preset shapes, each built on first use, normalised into the unit square
// and kept: every request returns the same polygon.

#include "shapes/shapes/corner_rounding.h"
#include "shapes/shapes/rounded_polygon.h"

namespace shapes {

// Generators of polygons around the origin (not normalised), vertices in
// order of increasing angle (clockwise on a y-down screen).
namespace RoundedPolygonShapes {

// numVertices arcs of the given radius around the origin: a circle.
RoundedPolygon circle(double radius = 1, int numVertices = 10);
RoundedPolygon rectangle(double width = 1, double height = 1, CornerRounding rounding = {});
// numVerticesPerRadius outer vertices on radius alternating with as many inner
// ones on innerRadius. Throws std::invalid_argument "Star radii must both be
// greater than 0" or "innerRadius must be less than radius".
RoundedPolygon star(int numVerticesPerRadius, double radius = 1, double innerRadius = 0.5,
                    CornerRounding rounding = {});

} // namespace RoundedPolygonShapes

namespace MaterialShapes {

const RoundedPolygon &circle();
const RoundedPolygon &square();
const RoundedPolygon &sunny();

} // namespace MaterialShapes

} // namespace shapes
