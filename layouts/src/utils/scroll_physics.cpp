/*
 * Stateless scrolling arithmetic: how much of a move lies past an edge, how far content follows a
 * drag, what speed a new fling inherits and when a press becomes a drag. Signs carry direction
 * throughout.
 */
#include "layouts/src/utils/scroll_physics.h"

#include <algorithm>
#include <cmath>

namespace scrollphysics {

double boundaryCondition(double pixels, double minExtent, double maxExtent, double value)
{
    if (value < pixels && pixels <= minExtent) // underscroll
        return value - pixels;
    if (maxExtent <= pixels && pixels < value) // overscroll
        return value - pixels;
    // Crossing an edge counts only the part beyond it: from 10 to -5 with minExtent 0 gives -5.
    if (value < minExtent && minExtent < pixels) // hit the top edge
        return value - minExtent;
    if (pixels < maxExtent && maxExtent < value) // hit the bottom edge
        return value - maxExtent;
    return 0.0;
}

double frictionFactor(double overscrollFraction)
{
    if (!std::isfinite(overscrollFraction))
        return 0.0;
    // Falls from 0.07 at the edge to 0 at one full viewport of overscroll.
    return 0.07 * std::pow(1.0 - overscrollFraction, 2);
}

double applyPhysicsToUserOffset(double pixels, double minExtent, double maxExtent, double viewport,
                                double offset)
{
    const bool outOfRange = pixels < minExtent || pixels > maxExtent;
    if (!outOfRange)
        return offset;
    const double pastStart = std::max(minExtent - pixels, 0.0);
    const double pastEnd = std::max(pixels - maxExtent, 0.0);
    const double past = std::max(pastStart, pastEnd);
    const bool easing = (pastStart > 0.0 && offset < 0.0) || (pastEnd > 0.0 && offset > 0.0);
    const double magnitude = std::abs(offset);
    // Easing back takes its friction from where the move would end, so it resists less than
    // pulling further out.
    const double d = easing ? past - magnitude : past;
    const double friction = viewport > 0.0 && std::isfinite(viewport) ? frictionFactor(d / viewport) : 0.0;
    double result;
    if (past > 0.0) {
        // At 100 past the end of a 500 viewport, friction is 0.07 × 0.8² = 0.0448, so pulling 20
        // further moves about 0.9.
        if (friction <= 0.0)
            result = 0.0;
        else if (magnitude < past / friction)
            result = magnitude * friction;
        else
            result = past + (magnitude - past / friction);
    } else {
        result = magnitude;
    }
    return std::copysign(result, offset);
}

double carriedMomentum(double velocity)
{
    // A velocity of 1000 carries about 650; the cap is 40000.
    return std::copysign(std::min(0.000816 * std::pow(std::abs(velocity), 1.967), 40000.0), velocity);
}

bool startsDrag(double distance)
{
    return std::abs(distance) >= dragStartDistance;
}

} // namespace scrollphysics
