/*
 * Handles progress on a circle of length 1 and the lookup that DoubleMapper runs in both
 * directions by swapping its lists. The lists are parallel, and neighbouring entries, last to
 * first included, bound one segment, so both must run in the same circular order.
 */
#include "shapes/shapes/float_mapping.h"

#include <cmath>
#include <stdexcept>

namespace shapes {

// fmod keeps the sign of x, hence the added 1: -0.25 becomes 0.75.
double positiveModulo(double x) { return std::fmod(std::fmod(x, 1.0) + 1.0, 1.0); }

double progressDistance(double a, double b) {
    const double d = std::abs(a - b);
    // Expects values in 0 to 1: for 0.9 and 0.1, d is 0.8 and the result 0.2.
    return std::min(d, 1 - d);
}

bool progressInRange(double p, double from, double to) {
    if (to >= from)
        return from <= p && p <= to;
    // From 0.8 to 0.2 this holds 0.9 and 0.1 but not 0.5.
    return p >= from || p <= to;
}

double linearMap(const QList<double> &xs, const QList<double> &ys, double x) {
    const qsizetype n = xs.size();
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype j = (i + 1) % n;
        if (!progressInRange(x, xs[i], xs[j]))
            continue;
        // For xs 0.8 to 0.2 and ys 0.5 to 0.7 the sizes are 0.4 and 0.2; x = 0.9 is a quarter of
        // the way and gives 0.55.
        const double sizeX = positiveModulo(xs[j] - xs[i]);
        const double sizeY = positiveModulo(ys[j] - ys[i]);
        // A segment under 0.001 yields its middle instead of dividing by almost zero.
        const double position = sizeX >= 0.001 ? positiveModulo(x - xs[i]) / sizeX : 0.5;
        return positiveModulo(ys[i] + sizeY * position);
    }
    throw std::out_of_range("no segment of the progress mapping holds the value");
}

DoubleMapper::DoubleMapper(const QList<std::pair<double, double>> &mappings) {
    if (mappings.isEmpty())
        throw std::out_of_range("a progress mapping needs at least one pair");
    m_sourceValues.reserve(mappings.size() + 1);
    m_targetValues.reserve(mappings.size() + 1);
    for (const auto &[source, target] : mappings) {
        m_sourceValues.append(source);
        m_targetValues.append(target);
    }
    if (mappings.size() == 1) {
        m_sourceValues.append(positiveModulo(mappings.first().first + 0.5));
        m_targetValues.append(positiveModulo(mappings.first().second + 0.5));
    }
}

const DoubleMapper &DoubleMapper::identity() {
    static const DoubleMapper mapper({{0, 0}, {0.5, 0.5}});
    return mapper;
}

} // namespace shapes
