#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The application's scroll physics on the desktop: a quick, momentum-carrying
// fling that stops hard at the ends of the content. The QML wrappers
// (DefaultFlickable, DefaultListView, DefaultGridView) set the Flickable
// properties from these constants and carry a FlickPhysics, which applies the
// minimum fling velocity, the carried momentum and the drag start distance.
namespace scrollphysics {

inline constexpr double minFlingVelocity = 100.0;
inline constexpr double maxFlingVelocity = 64000.0;
inline constexpr double dragStartDistance = 3.5;
inline constexpr double deceleration = 1400.0;
inline constexpr double springMass = 0.3;
inline constexpr double springStiffness = 75.0;
// A damping ratio of 1.3: 1.3 * 2 * sqrt(0.3 * 75).
inline constexpr double springDamping = 12.33288287465668;

// How much of a move from pixels to value is refused: both ends clamp.
double boundaryCondition(double pixels, double minExtent, double maxExtent, double value);

// The part of a user's drag offset that moves the content: the offset itself
// within the extents; past them, reduced by the friction of the overscroll.
// A viewport of zero extent (or a non-finite one) gives no friction to divide
// by: nothing past the ends moves.
double applyPhysicsToUserOffset(double pixels, double minExtent, double maxExtent, double viewport,
                                double offset);

// Friction past the ends: 0.07 * (1 - overscroll / viewport)^2; 0 for a
// zero or non-finite viewport.
double frictionFactor(double overscrollFraction);

// Velocity a new fling in the direction of a running one gains from it.
double carriedMomentum(double velocity);

// Whether a drag of this distance starts a scroll.
bool startsDrag(double distance);

} // namespace scrollphysics

// The constants the application's scrolling views take, for QML: the QML
// singleton `ScrollPhysics` of module Sonarell.Layouts. DefaultFlickable,
// DefaultListView and DefaultGridView, the sectioned grids (ScrollViewBuilder),
// the item tables and the scrolling screens read it.
class ScrollPhysics : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(double deceleration READ deceleration CONSTANT FINAL)
    Q_PROPERTY(double maximumFlingVelocity READ maximumFlingVelocity CONSTANT FINAL)
    Q_PROPERTY(double minimumFlingVelocity READ minimumFlingVelocity CONSTANT FINAL)

public:
    using QObject::QObject;
    double deceleration() const { return scrollphysics::deceleration; }
    double maximumFlingVelocity() const { return scrollphysics::maxFlingVelocity; }
    double minimumFlingVelocity() const { return scrollphysics::minFlingVelocity; }
};
