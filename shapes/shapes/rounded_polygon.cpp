/*
 * Turns a list of vertices into an outline of cubics with rounded corners. fromVertices() makes
 * one RoundedCorner per vertex, shrinks the cuts of neighbours that don't fit on the side between
 * them, and then asks each corner for its cubics. Corners and the straight edges between them
 * become alternating features, from which the constructor derives the flat list. normalized() and
 * transformed() map the features and go through the constructor again, so both views stay in step.
 */
#include "shapes/shapes/rounded_polygon.h"

#include "shapes/shapes/utils.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <vector>

namespace shapes {

namespace {

// Where two lines cross, or none when they are (nearly) parallel.
std::optional<QPointF> lineIntersection(QPointF p0, QPointF d0, QPointF p1, QPointF d1) {
    // Since rotated is perpendicular to the second line, (p0 + s·d0 - p1) · rotated = 0 holds at
    // the crossing, which gives s = num / den.
    const QPointF rotated = rotate90(d1);
    const double den = dotProduct(d0, rotated);
    if (std::abs(den) < 0.0001)
        return std::nullopt;
    const double num = dotProduct(p1 - p0, rotated);
    // Also refuses crossings more than 10000 lengths of d0 away.
    if (std::abs(den) < 0.0001 * std::abs(num))
        return std::nullopt;
    return p0 + d0 * (num / den);
}

// The working record of one corner while a polygon is built from vertices.
class RoundedCorner {
public:
    RoundedCorner(QPointF previous, QPointF vertex, QPointF next, CornerRounding rounding)
        : m_previous(previous), m_vertex(vertex), m_next(next), m_rounding(rounding) {
        const QPointF a = previous - vertex;
        const QPointF b = next - vertex;
        const double lengthA = distance(a);
        const double lengthB = distance(b);
        // A neighbour on the same point gives no direction, so the fields keep their zeros and
        // getCubics() returns a mere point.
        if (lengthA > 0 && lengthB > 0) {
            m_d1 = a / lengthA;
            m_d2 = b / lengthB;
            m_cornerRadius = rounding.radius;
            m_smoothing = 0;
            m_cosAngle = dotProduct(m_d1, m_d2);
            // Rounding can push the cosine of unit vectors a hair past ±1.
            m_sinAngle = std::sqrt(std::max(0.0, 1 - m_cosAngle * m_cosAngle));
            // The distance from the vertex to where the arc touches each side. At radius 0.3 a
            // right angle gives 0.3 · (0 + 1) / 1 = 0.3, a 60° corner 0.3 · 1.5 / 0.866 = 0.52. A
            // nearly straight or folded-back corner would divide by almost 0 and counts as
            // unrounded.
            m_expectedRoundCut =
                m_sinAngle > 0.001 ? m_cornerRadius * (m_cosAngle + 1) / m_sinAngle : 0;
        }
    }

    double expectedRoundCut() const { return m_expectedRoundCut; }
    // With smoothing 0 the whole cut is the round cut.
    double expectedCut() const { return m_expectedRoundCut; }

    // Returns either three cubics in outline order (flank, arc, flank) or a single one of zero
    // length; the RoundedPolygon constructor tells the two apart by that count. The tighter side
    // decides the cut, because one arc touches both sides at the same distance.
    QList<Cubic> getCubics(double incomingCut, double outgoingCut) {
        const double allowed = std::min(incomingCut, outgoingCut);
        // The bisector of opposite directions is the zero vector: such a corner
        // (or one not rounded at all) stays a point.
        const QPointF bisector = (m_d1 + m_d2) / 2;
        if (m_expectedRoundCut < 0.0001 || distance(bisector) == 0) {
            m_center = m_vertex;
            return {Cubic::straightLine(m_vertex, m_vertex)};
        }
        const double actualRoundCut = std::min(allowed, m_expectedRoundCut);
        const double incomingSmoothing = calculateActualSmoothingValue(incomingCut);
        const double outgoingSmoothing = calculateActualSmoothingValue(outgoingCut);
        // Radius and cut shrink together, which keeps the arc tangent to both sides: radius 0.3
        // with its cut of 0.3 held to 0.2 becomes radius 0.2.
        const double actualR = m_cornerRadius * actualRoundCut / m_expectedRoundCut;
        // Vertex, touching point and centre form a right triangle with legs actualRoundCut and
        // actualR, so the hypotenuse is the centre's distance. This must be set before the
        // flanking curves, which read m_center.
        m_center = m_vertex
            + directionVector(bisector) * std::sqrt(actualR * actualR + actualRoundCut * actualRoundCut);
        const QPointF cut1 = m_vertex + m_d1 * actualRoundCut;
        const QPointF cut2 = m_vertex + m_d2 * actualRoundCut;
        const Cubic flank1 = computeFlankingCurve(m_previous, cut1, cut2, actualRoundCut, incomingSmoothing, actualR);
        // Computed from the side inwards like the first flank, then reversed to run from the arc
        // to the next side.
        const Cubic flank2 =
            computeFlankingCurve(m_next, cut2, cut1, actualRoundCut, outgoingSmoothing, actualR).reverse();
        return {flank1, Cubic::circularArc(m_center, flank1.anchor1(), flank2.anchor0()), flank2};
    }

private:
    double calculateActualSmoothingValue(double allowedCut) const {
        return allowedCut > expectedCut() ? m_smoothing : 0;
    }

    // Leads from the side onto the arc. At smoothing 0, curveStart, curveEnd and cut coincide
    // apart from rounding, so the flank has practically no length and the arc makes up the corner.
    Cubic computeFlankingCurve(QPointF sideStart, QPointF cut, QPointF otherCut, double roundCut,
                               double smoothing, double radius) const {
        const QPointF sideDirection = directionVector(sideStart - m_vertex);
        const QPointF curveStart = m_vertex + sideDirection * (roundCut * (1 + smoothing));
        const QPointF p = lerp(cut, (cut + otherCut) / 2, smoothing);
        // The arc's radius is above 0 here, so its end lies off the centre
        // unless p is the centre itself, which only a degenerate corner gives.
        const QPointF towardsEnd = p - m_center;
        const QPointF curveEnd =
            distance(towardsEnd) > 0 ? m_center + directionVector(towardsEnd) * radius : cut;
        const QPointF tangent = rotate90(curveEnd - m_center);
        // A control point where the side meets the arc's tangent lets the curve leave along the
        // side and join the arc without a kink.
        const QPointF anchorEnd = lineIntersection(sideStart, sideDirection, curveEnd, tangent).value_or(cut);
        const QPointF anchorStart = (curveStart + anchorEnd * 2) / 3;
        return {curveStart, anchorStart, anchorEnd, curveEnd};
    }

    QPointF m_previous, m_vertex, m_next;
    CornerRounding m_rounding;
    QPointF m_d1, m_d2;
    double m_cornerRadius = 0, m_smoothing = 0, m_cosAngle = 0, m_sinAngle = 0, m_expectedRoundCut = 0;
    QPointF m_center;
};

} // namespace

RoundedPolygon::RoundedPolygon(QList<Feature> features, QPointF center)
    : m_features(std::move(features)), m_center(center) {
    QList<Cubic> startPiece;
    QList<Cubic> endPiece;
    qsizetype firstFeatureToVisit = 0;
    if (!m_features.isEmpty() && m_features.first().cubics().size() == 3) {
        const QList<Cubic> &first = m_features.first().cubics();
        const auto [firstHalf, secondHalf] = first[1].split(0.5);
        startPiece = {secondHalf, first[2]};
        endPiece = {first[0], firstHalf};
        firstFeatureToVisit = 1;
    }

    // One cubic is held back so that a zero-length successor can still move its end, and so that
    // the last can be joined to the first exactly. Zero-length cubics before the first real one
    // are dropped.
    std::optional<Cubic> pending;
    std::optional<Cubic> firstCubic;
    const auto visit = [&](const Cubic &cubic) {
        if (cubic.zeroLength()) {
            if (pending)
                pending = pending->withAnchor1(cubic.anchor1());
            return;
        }
        if (pending)
            m_cubics.append(*pending);
        pending = cubic;
        if (!firstCubic)
            firstCubic = cubic;
    };
    for (const Cubic &c : std::as_const(startPiece))
        visit(c);
    for (qsizetype i = firstFeatureToVisit; i < m_features.size(); ++i) {
        for (const Cubic &c : m_features[i].cubics())
            visit(c);
    }
    for (const Cubic &c : std::as_const(endPiece))
        visit(c);

    // If no cubic has length, a single point at the centre is stored instead, so m_cubics is not
    // left empty and calculateBounds() has something to measure.
    if (pending && firstCubic)
        m_cubics.append(pending->withAnchor1(firstCubic->anchor0()));
    else
        m_cubics = {Cubic(m_center, m_center, m_center, m_center)};
}

RoundedPolygon RoundedPolygon::fromVertices(const QList<QPointF> &vertices, CornerRounding rounding) {
    if (vertices.size() < 3)
        throw std::invalid_argument("Polygons must have at least 3 vertices");
    const qsizetype n = vertices.size();
    // Wraps in both directions. In C++ % keeps the sign, so with n = 4 index -1 becomes (-1 + 4) %
    // 4 = 3.
    const auto at = [&](qsizetype i) { return vertices[((i % n) + n) % n]; };

    std::vector<RoundedCorner> corners;
    corners.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        corners.emplace_back(at(i - 1), at(i), at(i + 1), rounding);

    // Per side: (round-cut ratio, cut ratio), so that two corners never claim
    // more of a side than its length.
    std::vector<std::pair<double, double>> adjustments;
    adjustments.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        // Side i joins vertices i and i + 1. With length 1 and two cuts of 0.6 the ratio is 1 /
        // 1.2, so each corner gets 0.5 and they meet in the middle.
        const double expected = corners[i].expectedRoundCut() + corners[(i + 1) % n].expectedRoundCut();
        const double length = distance(at(i + 1) - at(i));
        adjustments.push_back(expected > length ? std::pair{length / expected, 0.0} : std::pair{1.0, 1.0});
    }

    std::vector<QList<Cubic>> cornerCubics;
    cornerCubics.reserve(n);
    // Runs after the adjustments are complete, because corner i depends on sides i - 1 and i, and
    // corner 0 on the last side.
    for (qsizetype i = 0; i < n; ++i) {
        RoundedCorner &corner = corners[i];
        const auto allowedCut = [&](qsizetype side) {
            const auto &[roundCutRatio, cutRatio] = adjustments[((side % n) + n) % n];
            return corner.expectedRoundCut() * roundCutRatio
                + (corner.expectedCut() - corner.expectedRoundCut()) * cutRatio;
        };
        cornerCubics.push_back(corner.getCubics(allowedCut(i - 1), allowedCut(i)));
    }

    QList<Feature> features;
    features.reserve(2 * n);
    for (qsizetype i = 0; i < n; ++i) {
        // With vertices in order of increasing angle, outward corners turn clockwise; the inner
        // vertices of a star turn the other way and give false, as do collinear ones.
        const bool convex = clockwise(at(i) - at(i - 1), at(i + 1) - at(i));
        features.append(Feature::corner(cornerCubics[i], convex));
        // An edge can shrink to a point when the cuts use up its side. It remains a feature even
        // then; the flat outline merges it away.
        features.append(Feature::edge(
            {Cubic::straightLine(cornerCubics[i].last().anchor1(), cornerCubics[(i + 1) % n].first().anchor0())}));
    }
    return RoundedPolygon(std::move(features), QPointF(0, 0));
}

RoundedPolygon RoundedPolygon::fromNumVertices(int count, double radius, CornerRounding rounding) {
    QList<QPointF> vertices;
    // Guards reserve() against a negative count; the list then stays empty and fromVertices()
    // throws.
    vertices.reserve(std::max(count, 0));
    for (int k = 0; k < count; ++k) {
        const double angle = k * 2 * M_PI / count;
        vertices.append(QPointF(radius * std::cos(angle), radius * std::sin(angle)));
    }
    return fromVertices(vertices, rounding);
}

QRectF RoundedPolygon::calculateBounds() const {
    double left = std::numeric_limits<double>::infinity(), top = left;
    double right = -left, bottom = -left;
    for (const Cubic &c : m_cubics) {
        const QRectF b = c.calculateBounds();
        left = std::min(left, b.left());
        top = std::min(top, b.top());
        right = std::max(right, b.right());
        bottom = std::max(bottom, b.bottom());
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

RoundedPolygon RoundedPolygon::normalized() const {
    const QRectF bounds = calculateBounds();
    const double width = bounds.right() - bounds.left();
    const double height = bounds.bottom() - bounds.top();
    const double side = std::max(std::abs(width), std::abs(height));
    // Moves the lower bound to 0 and adds half the spare room. Bounds of 0 to 2 by 0 to 1 give
    // side 2, dx 0 and dy 0.5, so y runs from 0.25 to 0.75. One scale for both axes keeps arcs
    // circular.
    const double dx = (side - width) / 2 - bounds.left();
    const double dy = (side - height) / 2 - bounds.top();
    if (!(side > 0)) {
        // Nothing to scale: a point is moved to the middle of the unit square.
        const QPointF shift(0.5 + dx, 0.5 + dy);
        return transformed([shift](QPointF p) { return p + shift; });
    }
    return transformed([=](QPointF p) { return QPointF((p.x() + dx) / side, (p.y() + dy) / side); });
}

RoundedPolygon RoundedPolygon::transformed(const std::function<QPointF(QPointF)> &f) const {
    QList<Feature> features;
    features.reserve(m_features.size());
    for (const Feature &feature : m_features)
        features.append(feature.transformed(f));
    return RoundedPolygon(std::move(features), f(m_center));
}

QString RoundedPolygon::toString() const {
    QStringList features, cubics;
    for (const Feature &f : m_features)
        features << f.toString();
    for (const Cubic &c : m_cubics)
        cubics << c.toString();
    return QStringLiteral("RoundedPolygon(center: %1, features: [%2], cubics: [%3])")
        .arg(pointToString(m_center), features.join(QStringLiteral(", ")), cubics.join(QStringLiteral(", ")));
}

// Hashes the same fields that operator== compares; m_cubics is left out because it follows from
// them.
size_t qHash(const RoundedPolygon &p, size_t seed) {
    seed = hashPoint(p.center(), seed);
    for (const Feature &f : p.features())
        seed = qHash(f, seed);
    return seed;
}

} // namespace shapes
