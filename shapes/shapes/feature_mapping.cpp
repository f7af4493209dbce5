/*
 * Decides which corner of one outline travels to which corner of the other. featureMapper drops
 * the edges, then doMapping rates each start corner against each end corner, sorts the allowed
 * pairs by distance and offers them in that order to a MappingHelper. The helper refuses pairs
 * that reuse a corner, nearly coincide with an accepted one or would cross it. What remains,
 * sorted by start progress, becomes the knots of the DoubleMapper.
 */
#include "shapes/shapes/feature_mapping.h"

#include <algorithm>
#include <limits>

namespace shapes {

namespace detail {

QPointF featureRepresentativePoint(const Feature &feature) {
    // The feature must hold at least one cubic, as first and last are read unchecked.
    return (feature.cubics().first().anchor0() + feature.cubics().last().anchor1()) / 2;
}

double featureDistSquared(const Feature &a, const Feature &b) {
    // The maximum is a marker that doMapping tests by exact equality to leave the pair out.
    if (a.isCorner() && b.isCorner() && a.isConvexCorner() != b.isConvexCorner())
        return std::numeric_limits<double>::max();
    const QPointF d = featureRepresentativePoint(a) - featureRepresentativePoint(b);
    return d.x() * d.x() + d.y() * d.y();
}

void MappingHelper::addMapping(qsizetype startIndex, double startProgress, qsizetype endIndex,
                               double endProgress) {
    // A refused pair is not kept for later, so the order of the calls decides the result.
    if (std::find(m_usedStart.begin(), m_usedStart.end(), startIndex) != m_usedStart.end()
        || std::find(m_usedEnd.begin(), m_usedEnd.end(), endIndex) != m_usedEnd.end())
        return;
    // Insertion place that keeps the start values ascending; both value lists insert at the same
    // index and so stay parallel.
    const qsizetype i =
        std::lower_bound(m_startValues.cbegin(), m_startValues.cend(), startProgress) - m_startValues.cbegin();
    const qsizetype n = m_startValues.size();
    if (n >= 1) {
        // Neighbours are taken round the circle: with n = 3 and i = 0 the one before is (0 + 3 -
        // 1) % 3 = 2, the last entry, and for i = 3 the one after is entry 0.
        const qsizetype before = (i + n - 1) % n;
        const qsizetype after = i % n;
        // Knots this close on either outline would leave a segment of almost no length, where the
        // mapping would jump or stand still.
        if (progressDistance(startProgress, m_startValues[before]) < 0.0001
            || progressDistance(startProgress, m_startValues[after]) < 0.0001
            || progressDistance(endProgress, m_endValues[before]) < 0.0001
            || progressDistance(endProgress, m_endValues[after]) < 0.0001)
            return;
        // With (0.1, 0.2) and (0.6, 0.7) accepted, a start of 0.3 may take end 0.5 but not 0.9,
        // which lies outside 0.2 to 0.7 and would cross. A single accepted pair sets no order yet,
        // so the test needs two.
        if (n > 1 && !progressInRange(endProgress, m_endValues[before], m_endValues[after]))
            return;
    }
    m_startValues.insert(i, startProgress);
    m_endValues.insert(i, endProgress);
    m_usedStart.push_back(startIndex);
    m_usedEnd.push_back(endIndex);
}

QList<std::pair<double, double>> MappingHelper::zip() const {
    QList<std::pair<double, double>> pairs;
    pairs.reserve(m_startValues.size());
    for (qsizetype k = 0; k < m_startValues.size(); ++k)
        pairs.append({m_startValues[k], m_endValues[k]});
    return pairs;
}

QList<std::pair<double, double>> doMapping(const QList<ProgressableFeature> &startCorners,
                                           const QList<ProgressableFeature> &endCorners) {
    struct Candidate {
        double distance;
        qsizetype start;
        qsizetype end;
    };
    std::vector<Candidate> candidates;
    candidates.reserve(size_t(startCorners.size() * endCorners.size()));
    for (qsizetype s = 0; s < startCorners.size(); ++s) {
        for (qsizetype e = 0; e < endCorners.size(); ++e) {
            const double d = featureDistSquared(startCorners[s].feature, endCorners[e].feature);
            if (d != std::numeric_limits<double>::max())
                candidates.push_back({d, s, e});
        }
    }
    // Stable, so pairs at equal distance, common in symmetric shapes, keep their list order and
    // the outcome is repeatable.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate &a, const Candidate &b) { return a.distance < b.distance; });

    // Nothing can be paired: these two knots map each progress value to itself.
    if (candidates.empty())
        return {{0, 0}, {0.5, 0.5}};
    // One pair alone fixes no segment, so the points half an outline further on are paired too:
    // (0.7, 0.2) adds (0.2, 0.7).
    if (candidates.size() == 1) {
        const double p1 = startCorners[candidates[0].start].progress;
        const double p2 = endCorners[candidates[0].end].progress;
        return {{p1, p2}, {std::fmod(p1 + 0.5, 1.0), std::fmod(p2 + 0.5, 1.0)}};
    }
    MappingHelper helper;
    for (const Candidate &c : candidates)
        helper.addMapping(c.start, startCorners[c.start].progress, c.end, endCorners[c.end].progress);
    // The first candidate is accepted because the helper starts empty, so the result has at least
    // one pair. If it has just one, DoubleMapper adds the opposite knot.
    return helper.zip();
}

} // namespace detail

DoubleMapper featureMapper(const QList<ProgressableFeature> &startFeatures,
                           const QList<ProgressableFeature> &endFeatures) {
    QList<ProgressableFeature> startCorners, endCorners;
    for (const ProgressableFeature &f : startFeatures) {
        if (f.feature.isCorner())
            startCorners.append(f);
    }
    for (const ProgressableFeature &f : endFeatures) {
        if (f.feature.isCorner())
            endCorners.append(f);
    }
    return DoubleMapper(detail::doMapping(startCorners, endCorners));
}

} // namespace shapes
