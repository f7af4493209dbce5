/*
 * Builds each polygon by listing corner points around the origin and handing them to
 * RoundedPolygon, which rounds the corners and rejects fewer than three vertices. The presets pass
 * the result through normalized() and hold it in a function-local static, so the work happens
 * once, on the first call.
 */
#include "shapes/shapes/material_shapes.h"

#include <cmath>
#include <stdexcept>

namespace shapes {

namespace RoundedPolygonShapes {

RoundedPolygon circle(double radius, int numVertices) {
    // Puts the sides, not the vertices, at distance radius from the origin. Each corner's cut is
    // then half a side, so the arcs meet at the side middles: with radius 1 and 10 vertices, the
    // vertices lie at 1.051 and the cut is tan(18°) = 0.325.
    const double vertexRadius = radius / std::cos(M_PI / numVertices);
    return RoundedPolygon::fromNumVertices(numVertices, vertexRadius, CornerRounding{.radius = radius});
}

RoundedPolygon rectangle(double width, double height, CornerRounding rounding) {
    const double right = width / 2, bottom = height / 2;
    return RoundedPolygon::fromVertices(
        {QPointF(right, bottom), QPointF(-right, bottom), QPointF(-right, -bottom), QPointF(right, -bottom)}, rounding);
}

RoundedPolygon star(int numVerticesPerRadius, double radius, double innerRadius, CornerRounding rounding) {
    // Written as negated comparisons so that NaN is rejected too.
    if (!(radius > 0) || !(innerRadius > 0))
        throw std::invalid_argument("Star radii must both be greater than 0");
    if (!(innerRadius < radius))
        throw std::invalid_argument("innerRadius must be less than radius");
    QList<QPointF> vertices;
    vertices.reserve(2 * std::max(numVerticesPerRadius, 0));
    // Half the angle between outer vertices: with 8 of them 22.5°, so outer ones sit at 0° and
    // 45°, the inner one between them at 22.5°.
    const double step = M_PI / numVerticesPerRadius;
    for (int j = 0; j < numVerticesPerRadius; ++j) {
        const double outer = 2 * j * step;
        const double inner = (2 * j + 1) * step;
        vertices.append(QPointF(radius * std::cos(outer), radius * std::sin(outer)));
        vertices.append(QPointF(innerRadius * std::cos(inner), innerRadius * std::sin(inner)));
    }
    return RoundedPolygon::fromVertices(vertices, rounding);
}

} // namespace RoundedPolygonShapes

namespace {

const CornerRounding &cornerRound15() {
    static const CornerRounding rounding{.radius = 0.15, .smoothing = 0};
    return rounding;
}

const CornerRounding &cornerRound30() {
    static const CornerRounding rounding{.radius = 0.3, .smoothing = 0};
    return rounding;
}

namespace Generators {

// Each right-angled corner takes 0.3 from both ends of a side of 1, leaving 0.4 straight.
RoundedPolygon square() { return RoundedPolygonShapes::rectangle(1, 1, cornerRound30()); }
RoundedPolygon sunny() { return RoundedPolygonShapes::star(8, 1, 0.8, cornerRound15()); }

} // namespace Generators

} // namespace

namespace MaterialShapes {

const RoundedPolygon &circle() {
    static const RoundedPolygon polygon = RoundedPolygonShapes::circle(1, 10).normalized();
    return polygon;
}

const RoundedPolygon &square() {
    static const RoundedPolygon polygon = Generators::square().normalized();
    return polygon;
}

const RoundedPolygon &sunny() {
    static const RoundedPolygon polygon = Generators::sunny().normalized();
    return polygon;
}

} // namespace MaterialShapes

} // namespace shapes
