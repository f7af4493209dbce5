#pragma once

// Measuring outlines for morphing: every cubic gets its share of the
// outline's length as a range of outline progress (0 to 1 round the outline),
// and every corner the progress of its arc's middle.

#include "shapes/shapes/cubic.h"
#include "shapes/shapes/feature.h"

#include <QList>

#include <utility>

namespace shapes {

class RoundedPolygon;

// The measuring rule: a cubic's length is the length of the polyline through
// its points at t = 0, 1/3, 2/3 and 1.
class LengthMeasurer {
public:
    double measureCubic(const Cubic &cubic) const;
    // The curve parameter at which the given length along the cubic is reached.
    double findCubicCutPoint(const Cubic &cubic, double length) const;
    // (curve parameter, length) for a length threshold along the cubic.
    std::pair<double, double> closestProgressTo(const Cubic &cubic, double threshold) const;
};

class MeasuredCubic {
public:
    MeasuredCubic(const LengthMeasurer &measurer, const Cubic &cubic, double startOutlineProgress,
                  double endOutlineProgress);

    const Cubic &cubic() const { return m_cubic; }
    double startOutlineProgress() const { return m_start; }
    double endOutlineProgress() const { return m_end; }
    double measuredSize() const { return m_measuredSize; }

    void updateProgressRange(double endOutlineProgress) { m_end = endOutlineProgress; }
    // The two halves meeting at outline progress x (clamped to this cubic's range).
    std::pair<MeasuredCubic, MeasuredCubic> cutAtProgress(double x) const;

private:
    const LengthMeasurer *m_measurer;
    Cubic m_cubic;
    double m_start;
    double m_end;
    double m_measuredSize;
};

struct ProgressableFeature {
    Feature feature;
    double progress = 0;
};

class MeasuredPolygon {
public:
    static MeasuredPolygon measurePolygon(const LengthMeasurer &measurer, const RoundedPolygon &polygon);
    // The common construction: progress holds one more value than cubics; a
    // cubic whose range is not longer than 0.0001 is left out, and the last one
    // kept ends at 1.
    static MeasuredPolygon fromProgress(const LengthMeasurer &measurer, QList<ProgressableFeature> features,
                                        const QList<Cubic> &cubics, const QList<double> &progress);

    // The same outline re-measured to start at outline progress cuttingPoint.
    MeasuredPolygon cutAndShift(double cuttingPoint) const;

    const QList<MeasuredCubic> &cubics() const { return m_cubics; }
    const QList<ProgressableFeature> &features() const { return m_features; }
    qsizetype size() const { return m_cubics.size(); }
    const MeasuredCubic &operator[](qsizetype i) const { return m_cubics[i]; }

private:
    MeasuredPolygon(const LengthMeasurer &measurer, QList<ProgressableFeature> features, QList<MeasuredCubic> cubics)
        : m_measurer(&measurer), m_features(std::move(features)), m_cubics(std::move(cubics)) {}

    const LengthMeasurer *m_measurer;
    QList<ProgressableFeature> m_features;
    QList<MeasuredCubic> m_cubics;
};

// The one measurer every morph uses.
const LengthMeasurer &lengthMeasurer();

} // namespace shapes
