#pragma once

// One cubic Bézier segment of an outline: anchor 0, control 0, control 1,
// anchor 1. Immutable value.

#include <QHashFunctions>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <array>
#include <functional>
#include <utility>

namespace shapes {

class Cubic {
public:
    Cubic() = default;
    Cubic(QPointF anchor0, QPointF control0, QPointF control1, QPointF anchor1)
        : m_points{anchor0, control0, control1, anchor1} {}
    explicit Cubic(const std::array<QPointF, 4> &points) : m_points(points) {}

    // Anchors at start and end, controls at a third and two thirds of the way.
    static Cubic straightLine(QPointF start, QPointF end);
    // Approximates the arc around centre from start to end, with the start
    // point's distance from the centre as radius (the end point is not moved
    // onto that circle). Nearly aligned directions, or a start or end point on
    // the centre (no radius to turn), give a straight line.
    static Cubic circularArc(QPointF centre, QPointF start, QPointF end);

    const std::array<QPointF, 4> &points() const { return m_points; }
    QPointF anchor0() const { return m_points[0]; }
    QPointF control0() const { return m_points[1]; }
    QPointF control1() const { return m_points[2]; }
    QPointF anchor1() const { return m_points[3]; }
    double control0X() const { return m_points[1].x(); }
    double control0Y() const { return m_points[1].y(); }
    double control1X() const { return m_points[2].x(); }
    double control1Y() const { return m_points[2].y(); }

    QPointF pointOnCurve(double t) const;
    // The two halves meeting at pointOnCurve(t).
    std::pair<Cubic, Cubic> split(double t) const;
    Cubic reverse() const;
    Cubic transformed(const std::function<QPointF(QPointF)> &f) const;
    Cubic operator*(double k) const;
    Cubic withAnchor1(QPointF anchor1) const;

    // The rectangle holding all four points (control points included); for a
    // zero-length cubic the empty rectangle at anchor 0.
    QRectF calculateBounds() const;
    // Anchors closer than 0.0001 in each coordinate; controls are not looked at.
    bool zeroLength() const;

    QString toString() const;

    friend bool operator==(const Cubic &a, const Cubic &b);
    friend bool operator!=(const Cubic &a, const Cubic &b) { return !(a == b); }

private:
    std::array<QPointF, 4> m_points{};
};

size_t qHash(const Cubic &c, size_t seed = 0);

} // namespace shapes
