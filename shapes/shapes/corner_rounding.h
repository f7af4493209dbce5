#pragma once

// How a polygon's corner is rounded: the radius of its arc and a smoothing
// (0 everywhere in this application).

namespace shapes {

struct CornerRounding {
    double radius = 0;
    double smoothing = 0;

    friend bool operator==(const CornerRounding &, const CornerRounding &) = default;
};

} // namespace shapes
