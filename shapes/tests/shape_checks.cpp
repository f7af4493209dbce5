/*
 * Compares outlines by turning their cubics into points, so that tests can check shape without
 * caring how a curve is cut. The distance check samples both sides and measures each point against
 * a closed polyline, and the length check adds up short chords. The remaining checks read anchors
 * and control points directly and keep no state.
 */
#include "shape_checks.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace shapecheck {

QList<QPointF> sample(const QList<shapes::Cubic> &cubics, int perCubic) {
    QList<QPointF> points;
    for (const shapes::Cubic &c : cubics) {
        // The end of the cubic is left out because the next one begins there: with perCubic 4, t
        // is 0, 0.25, 0.5 and 0.75.
        for (int i = 0; i < perCubic; ++i)
            points.append(c.pointOnCurve(double(i) / perCubic));
    }
    return points;
}

static double segmentDistance(QPointF p, QPointF a, QPointF b) {
    const QPointF ab = b - a;
    const double lengthSquared = QPointF::dotProduct(ab, ab);
    // Clamping keeps the nearest point within the segment; a segment of no length uses its start,
    // which avoids dividing by zero.
    const double t = lengthSquared > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / lengthSquared, 0.0, 1.0) : 0;
    const QPointF d = p - (a + ab * t);
    return std::hypot(d.x(), d.y());
}

// Works one way: parts of `reference` that `cubics` never comes near go unnoticed.
double largestDistanceTo(const QList<shapes::Cubic> &cubics, const QList<shapes::Cubic> &reference) {
    QList<QPointF> outline = sample(reference, 64);
    // Closes the polyline; `reference` must not be empty, as first() needs an element.
    outline.append(outline.first());
    double largest = 0;
    for (const QPointF &p : sample(cubics, 16)) {
        double nearest = std::numeric_limits<double>::infinity();
        for (qsizetype i = 0; i + 1 < outline.size(); ++i)
            nearest = std::min(nearest, segmentDistance(p, outline[i], outline[i + 1]));
        largest = std::max(largest, nearest);
    }
    return largest;
}

double outlineLength(const QList<shapes::Cubic> &cubics) {
    double length = 0;
    for (const shapes::Cubic &c : cubics) {
        QPointF previous = c.anchor0();
        for (int i = 1; i <= 512; ++i) {
            const QPointF p = c.pointOnCurve(i / 512.0);
            length += std::hypot(p.x() - previous.x(), p.y() - previous.y());
            previous = p;
        }
    }
    return length;
}

bool near(QPointF a, QPointF b, double tolerance) {
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance;
}

bool isClosedChain(const QList<shapes::Cubic> &cubics, double tolerance) {
    for (qsizetype i = 0; i < cubics.size(); ++i) {
        // The modulo pairs the last cubic with the first, so a single cubic must end where it
        // starts.
        if (!near(cubics[i].anchor1(), cubics[(i + 1) % cubics.size()].anchor0(), tolerance))
            return false;
    }
    // An empty list is not a closed chain.
    return !cubics.isEmpty();
}

bool allFinite(const QList<shapes::Cubic> &cubics) {
    for (const shapes::Cubic &c : cubics) {
        for (const QPointF &p : c.points()) {
            if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
                return false;
        }
    }
    return true;
}

} // namespace shapecheck
