#pragma once

// Progress values live on a circle of circumference 1 (0 and 1 are the same
// point of an outline). A DoubleMapper maps progress on one outline to
// progress on another, piecewise linearly and circularly.

#include <QList>

#include <utility>

namespace shapes {

// ((x mod 1) + 1) mod 1, in [0, 1).
double positiveModulo(double x);
// The shorter way round the circle between a and b.
double progressDistance(double a, double b);
// Whether p lies in the circular range from `from` to `to` (wrapping through 0
// when to < from).
bool progressInRange(double p, double from, double to);
// Piecewise-linear circular lookup of x in xs, mapped into ys. Throws
// std::out_of_range when no segment holds x, which cannot happen with two
// values or more.
double linearMap(const QList<double> &xs, const QList<double> &ys, double x);

class DoubleMapper {
public:
    // Pairs (source, target). Throws std::out_of_range when empty. A single
    // pair maps only its own value, so its partner half an outline further on
    // both outlines is added: a mapping always holds at least two pairs.
    explicit DoubleMapper(const QList<std::pair<double, double>> &mappings);

    static const DoubleMapper &identity();

    double map(double x) const { return linearMap(m_sourceValues, m_targetValues, x); }
    double mapBack(double y) const { return linearMap(m_targetValues, m_sourceValues, y); }

    const QList<double> &sourceValues() const { return m_sourceValues; }
    const QList<double> &targetValues() const { return m_targetValues; }

private:
    QList<double> m_sourceValues;
    QList<double> m_targetValues;
};

} // namespace shapes
