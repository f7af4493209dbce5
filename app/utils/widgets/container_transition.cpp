/*
 * Computes the parts of the container transition from plain numbers, with no animation or state of
 * its own. The caller passes t to curve() and gives the result to rectAt(), while sequence() and
 * scrim() take t directly. Those three clamp t; rectAt() uses the curved value as it comes.
 */
#include "app/utils/widgets/container_transition.h"

#include <QEasingCurve>

#include <algorithm>
#include <cmath>

ContainerTransition::ContainerTransition(QObject *parent)
    : QObject(parent)
{
}

double ContainerTransition::curve(double t, bool mirrored)
{
    static const QEasingCurve fastOutSlowIn = [] {
        QEasingCurve easing(QEasingCurve::BezierSpline);
        easing.addCubicBezierSegment(QPointF(0.4, 0.0), QPointF(0.2, 1.0), QPointF(1.0, 1.0));
        return easing;
    }();
    t = std::clamp(t, 0.0, 1.0);
    // Turning the curve by half a turn keeps both ends: 0 gives 0 and 1 gives 1.
    if (mirrored)
        return 1.0 - fastOutSlowIn.valueForProgress(1.0 - t);
    return fastOutSlowIn.valueForProgress(t);
}

double ContainerTransition::sequence(double t, bool mirrored)
{
    t = std::clamp(t, 0.0, 1.0);
    // The change runs from 0.2 to 0.4, or mirrored from 0.6 to 0.8, so a mirrored t of 0.7 gives
    // 0.5.
    const double before = mirrored ? heldAfter : heldBefore;
    if (t <= before)
        return 0.0;
    if (t >= before + change)
        return 1.0;
    return (t - before) / change;
}

double ContainerTransition::scrim(double t, bool closing)
{
    t = std::clamp(t, 0.0, 1.0);
    if (closing)
        return scrimAlpha * t;
    return scrimAlpha * std::min(1.0, t / heldBefore);
}

QRectF ContainerTransition::rectAt(const QRectF &from, const QRectF &to, double curved)
{
    const auto lerp = [curved](double a, double b) { return a + (b - a) * curved; };
    return QRectF(lerp(from.x(), to.x()), lerp(from.y(), to.y()), lerp(from.width(), to.width()),
                  lerp(from.height(), to.height()));
}

bool ContainerTransition::usable(const QRectF &tile)
{
    return std::isfinite(tile.x()) && std::isfinite(tile.y()) && std::isfinite(tile.width())
        && std::isfinite(tile.height()) && tile.width() >= 1 && tile.height() >= 1;
}
