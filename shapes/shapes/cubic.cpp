/*
 * Builds, evaluates, splits and transforms single cubic Bézier segments. Each operation returns a
 * new cubic and leaves its source unchanged. A straight line doubles as the fallback for arcs that
 * have no usable direction or hardly turn. Equality and hashing both go point by point, in order,
 * so a reversed curve generally counts as a different one.
 */
#include "shapes/shapes/cubic.h"

#include "shapes/shapes/utils.h"

#include <QStringList>

#include <cmath>

namespace shapes {

Cubic Cubic::straightLine(QPointF start, QPointF end) {
    return {start, lerp(start, end, 0.3333333333333333), lerp(start, end, 0.6666666666666666), end};
}

Cubic Cubic::circularArc(QPointF centre, QPointF start, QPointF end) {
    const QPointF fromCentreToStart = start - centre;
    const QPointF fromCentreToEnd = end - centre;
    // A point on the centre has no direction to turn from.
    if (distance(fromCentreToStart) == 0 || distance(fromCentreToEnd) == 0)
        return straightLine(start, end);
    const QPointF startDirection = directionVector(fromCentreToStart);
    const QPointF endDirection = directionVector(fromCentreToEnd);
    const QPointF startTangent = rotate90(startDirection);
    const QPointF endTangent = rotate90(endDirection);
    // Selects the side to bend to: if the end lies against startTangent, a negative k flips both
    // tangents, so the arc takes the shorter way round.
    const double sign = dotProduct(startTangent, fromCentreToEnd) >= 0 ? 1.0 : -1.0;
    const double cosa = dotProduct(startDirection, endDirection);
    // Below about 2.6 degrees a line is close enough, and returning here keeps the divisor 1 -
    // cosa away from zero.
    if (cosa > 0.999)
        return straightLine(start, end);
    // Distance of each control from its anchor. For a quarter circle of radius 1, cosa is 0 and k
    // is 4/3 * (sqrt(2) - 1), about 0.5523.
    const double k = distance(fromCentreToStart) * 4.0 / 3.0
        * (std::sqrt(2 * (1 - cosa)) - std::sqrt(1 - cosa * cosa)) / (1 - cosa) * sign;
    return {start, start + startTangent * k, end - endTangent * k, end};
}

QPointF Cubic::pointOnCurve(double t) const {
    // The four weights sum to 1; at t = 0.5 they are 0.125, 0.375, 0.375 and 0.125.
    const double u = 1 - t;
    return m_points[0] * (u * u * u) + m_points[1] * (3 * t * u * u) + m_points[2] * (3 * t * t * u)
        + m_points[3] * (t * t * t);
}

std::pair<Cubic, Cubic> Cubic::split(double t) const {
    const double u = 1 - t;
    const QPointF point = pointOnCurve(t);
    const auto &[a0, c0, c1, a1] = m_points;
    // The new controls are the intermediate points of repeated interpolation at t, and both parts
    // share the same joint. Coordinates 0, 0, 1, 1 split at 0.5 give 0, 0, 0.25, 0.5 and 0.5,
    // 0.75, 1, 1.
    return {Cubic(a0, a0 * u + c0 * t, a0 * (u * u) + c0 * (2 * u * t) + c1 * (t * t), point),
            Cubic(point, c0 * (u * u) + c1 * (2 * u * t) + a1 * (t * t), c1 * u + a1 * t, a1)};
}

Cubic Cubic::reverse() const { return {m_points[3], m_points[2], m_points[1], m_points[0]}; }

Cubic Cubic::transformed(const std::function<QPointF(QPointF)> &f) const {
    // Mapping the four points maps the whole curve exactly only if f is affine (move, scale, turn,
    // shear); for other functions the result is an approximation.
    return {f(m_points[0]), f(m_points[1]), f(m_points[2]), f(m_points[3])};
}

Cubic Cubic::operator*(double k) const {
    return {m_points[0] * k, m_points[1] * k, m_points[2] * k, m_points[3] * k};
}

Cubic Cubic::withAnchor1(QPointF anchor1) const {
    return {m_points[0], m_points[1], m_points[2], anchor1};
}

QRectF Cubic::calculateBounds() const {
    if (zeroLength())
        return QRectF(m_points[0], m_points[0]);
    double left = m_points[0].x(), right = left, top = m_points[0].y(), bottom = top;
    // The curve stays inside the hull of its four points, so this box contains it but can be
    // larger than the curve's tight bounds.
    for (const QPointF &p : m_points) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

bool Cubic::zeroLength() const {
    return std::abs(m_points[0].x() - m_points[3].x()) < 0.0001
        && std::abs(m_points[0].y() - m_points[3].y()) < 0.0001;
}

QString Cubic::toString() const {
    QStringList parts;
    for (const QPointF &p : m_points)
        parts << pointToString(p);
    return QStringLiteral("Cubic(") + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

bool operator==(const Cubic &a, const Cubic &b) {
    for (int i = 0; i < 4; ++i) {
        if (!samePoint(a.m_points[i], b.m_points[i]))
            return false;
    }
    return true;
}

size_t qHash(const Cubic &c, size_t seed) {
    for (const QPointF &p : c.points())
        seed = hashPoint(p, seed);
    return seed;
}

} // namespace shapes
