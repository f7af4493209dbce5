/*
 * Converts between length along an outline and curve parameters. measurePolygon() lines up the
 * cubics of the features, adds up their lengths and divides by the total to get progress values;
 * fromProgress() turns these into ranges that follow each other without gaps. cutAndShift()
 * rotates a measured outline by sending a reordered list through fromProgress() again. Measured
 * objects keep a bare pointer to their LengthMeasurer, which has to outlive them.
 */
#include "shapes/shapes/polygon_measure.h"

#include "shapes/shapes/float_mapping.h"
#include "shapes/shapes/rounded_polygon.h"
#include "shapes/shapes/utils.h"

#include <algorithm>
#include <limits>

namespace shapes {

const LengthMeasurer &lengthMeasurer() {
    static const LengthMeasurer measurer;
    return measurer;
}

// Takes each of three chords off the remaining length until one covers the rest, then assumes even
// speed within that chord. With chords of length 1 and threshold 1.5, half of the second is needed
// and the parameter is 2/3 - 0.5/3 = 0.5. A threshold beyond the end gives parameter 1 and the
// total length.
std::pair<double, double> LengthMeasurer::closestProgressTo(const Cubic &cubic, double threshold) const {
    double remaining = threshold;
    double total = 0;
    QPointF previous = cubic.anchor0();
    for (int i = 1; i <= 3; ++i) {
        const QPointF point = cubic.pointOnCurve(i / 3.0);
        const double segment = distance(point - previous);
        if (segment >= remaining) {
            // A chord without length reaches the threshold (then 0) at its start.
            const double reached = segment > 0 ? remaining / segment : 0;
            return {i / 3.0 - (1 - reached) / 3.0, threshold};
        }
        remaining -= segment;
        total += segment;
        previous = point;
    }
    return {1.0, total};
}

double LengthMeasurer::measureCubic(const Cubic &cubic) const {
    // An infinite threshold is not reached, so the walk returns the full length.
    return closestProgressTo(cubic, std::numeric_limits<double>::infinity()).second;
}

double LengthMeasurer::findCubicCutPoint(const Cubic &cubic, double length) const {
    return closestProgressTo(cubic, length).first;
}

MeasuredCubic::MeasuredCubic(const LengthMeasurer &measurer, const Cubic &cubic, double startOutlineProgress,
                             double endOutlineProgress)
    : m_measurer(&measurer), m_cubic(cubic), m_start(startOutlineProgress), m_end(endOutlineProgress),
      m_measuredSize(measurer.measureCubic(cubic)) {}

std::pair<MeasuredCubic, MeasuredCubic> MeasuredCubic::cutAtProgress(double x) const {
    const double bounded = std::clamp(x, m_start, m_end);
    const double range = m_end - m_start;
    // For a range of 0.2 to 0.6 and x = 0.3, share is 0.25, so the cut falls where a quarter of
    // the measured length is reached. A range without width is cut at its start.
    const double share = range > 0 ? (bounded - m_start) / range : 0;
    const double t = m_measurer->findCubicCutPoint(m_cubic, share * m_measuredSize);
    const auto [first, second] = m_cubic.split(t);
    return {MeasuredCubic(*m_measurer, first, m_start, bounded), MeasuredCubic(*m_measurer, second, bounded, m_end)};
}

MeasuredPolygon MeasuredPolygon::measurePolygon(const LengthMeasurer &measurer, const RoundedPolygon &polygon) {
    QList<Cubic> cubics;
    std::vector<std::pair<Feature, qsizetype>> corners;
    for (const Feature &feature : polygon.features()) {
        const QList<Cubic> &featureCubics = feature.cubics();
        for (qsizetype j = 0; j < featureCubics.size(); ++j) {
            // The middle cubic stands for the corner: index 1 of three is the arc, index 0 the
            // only one of an unrounded corner. cubics.size() is read before the append, so it is
            // that cubic's own index.
            if (feature.isCorner() && j == featureCubics.size() / 2)
                corners.emplace_back(feature, cubics.size());
            cubics.append(featureCubics[j]);
        }
    }

    QList<double> lengths;
    lengths.reserve(cubics.size() + 1);
    lengths.append(0);
    for (const Cubic &c : std::as_const(cubics))
        lengths.append(lengths.last() + measurer.measureCubic(c));
    const double total = lengths.last();
    QList<double> progress;
    progress.reserve(lengths.size());
    for (double length : std::as_const(lengths))
        progress.append(length / total);

    QList<ProgressableFeature> features;
    features.reserve(qsizetype(corners.size()));
    for (const auto &[feature, index] : corners)
        features.append({feature, positiveModulo((progress[index] + progress[index + 1]) / 2)});

    return fromProgress(measurer, std::move(features), cubics, progress);
}

MeasuredPolygon MeasuredPolygon::fromProgress(const LengthMeasurer &measurer, QList<ProgressableFeature> features,
                                              const QList<Cubic> &cubics, const QList<double> &progress) {
    QList<MeasuredCubic> measured;
    double start = 0;
    for (qsizetype i = 0; i < cubics.size(); ++i) {
        // start moves only when a cubic is kept, so the next kept one takes over a dropped range:
        // with progress 0, 0.5, 0.50005, 1 the third cubic covers 0.5 to 1.
        if (progress[i + 1] - progress[i] > 0.0001) {
            measured.append(MeasuredCubic(measurer, cubics[i], start, progress[i + 1]));
            start = progress[i + 1];
        }
    }
    if (!measured.isEmpty())
        measured.last().updateProgressRange(1);
    return MeasuredPolygon(measurer, std::move(features), std::move(measured));
}

MeasuredPolygon MeasuredPolygon::cutAndShift(double cuttingPoint) const {
    if (cuttingPoint < 0.0001)
        return *this;
    const qsizetype n = m_cubics.size();
    // A cut on a border picks the cubic that ends there, not the one that begins there. Its start
    // then wraps to a value below 1 instead of 0, and its second half, left without range, is
    // dropped by fromProgress().
    const auto target = std::find_if(m_cubics.cbegin(), m_cubics.cend(), [&](const MeasuredCubic &c) {
        return c.startOutlineProgress() <= cuttingPoint && cuttingPoint <= c.endOutlineProgress();
    });
    if (target == m_cubics.cend())
        return *this;
    const qsizetype targetIndex = target - m_cubics.cbegin();
    const auto [firstHalf, secondHalf] = target->cutAtProgress(cuttingPoint);

    QList<Cubic> cubics;
    cubics.reserve(n + 1);
    cubics.append(secondHalf.cubic());
    for (qsizetype j = 1; j < n; ++j)
        cubics.append(m_cubics[(targetIndex + j) % n].cubic());
    cubics.append(firstHalf.cubic());

    // With ranges 0 to 0.25, 0.25 to 0.5 and 0.5 to 1 and a cut at 0.3, this becomes 0, 0.2, 0.7,
    // 0.95, 1: the rest of the cut cubic, the third, the first, then the cut cubic's front part.
    QList<double> progress;
    progress.reserve(n + 2);
    progress.append(0);
    for (qsizetype j = 1; j <= n; ++j)
        progress.append(positiveModulo(m_cubics[(targetIndex + j - 1) % n].endOutlineProgress() - cuttingPoint));
    progress.append(1);

    QList<ProgressableFeature> features;
    features.reserve(m_features.size());
    for (const ProgressableFeature &f : m_features)
        features.append({f.feature, positiveModulo(f.progress - cuttingPoint)});

    return fromProgress(*m_measurer, std::move(features), cubics, progress);
}

} // namespace shapes
