#pragma once

// Pairs the corners of two measured outlines by nearness (a convex corner only
// with a convex one, a concave one with a concave one) into a progress mapping.

#include "shapes/shapes/float_mapping.h"
#include "shapes/shapes/polygon_measure.h"

#include <QList>

#include <utility>
#include <vector>

namespace shapes {

DoubleMapper featureMapper(const QList<ProgressableFeature> &startFeatures,
                           const QList<ProgressableFeature> &endFeatures);

namespace detail {

// The largest finite double for corners of different convexity (they never
// pair), else the squared distance of their representative points.
double featureDistSquared(const Feature &a, const Feature &b);
// Midpoint of the first cubic's anchor 0 and the last cubic's anchor 1.
QPointF featureRepresentativePoint(const Feature &feature);

// The pairs of progress values the corners give (at least one).
QList<std::pair<double, double>> doMapping(const QList<ProgressableFeature> &startCorners,
                                           const QList<ProgressableFeature> &endCorners);

// Collects accepted pairs; the nearest offered first win, each corner is used
// once and accepted pairs never cross.
class MappingHelper {
public:
    // Corners are named by their position in the start and the end list.
    void addMapping(qsizetype startIndex, double startProgress, qsizetype endIndex, double endProgress);
    QList<std::pair<double, double>> zip() const;

private:
    QList<double> m_startValues;
    QList<double> m_endValues;
    std::vector<qsizetype> m_usedStart;
    std::vector<qsizetype> m_usedEnd;
};

} // namespace detail

} // namespace shapes
