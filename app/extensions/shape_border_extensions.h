#pragma once

#include <algorithm>

namespace ShapeBorderExtensions {

// The corner radii of a rounded rectangle.
struct CornerRadii
{
    double topLeft = 0;
    double topRight = 0;
    double bottomRight = 0;
    double bottomLeft = 0;
    bool operator==(const CornerRadii &) const = default;
};

// The shape's radii less the given radius, corner by corner (to fit a cover
// inside a card of the theme's card shape); a corner never goes below 0.
inline CornerRadii subtractBorderRadius(const CornerRadii &shape, double radius)
{
    const auto less = [radius](double r) { return std::max(0.0, r - radius); };
    return {less(shape.topLeft), less(shape.topRight), less(shape.bottomRight), less(shape.bottomLeft)};
}

} // namespace ShapeBorderExtensions
