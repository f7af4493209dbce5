/*
 * Works out the whole correspondence once, in the constructor. match() measures both outlines,
 * rotates the end outline to begin where progress 0 of the start outline maps to, then walks both
 * lists together, cutting whichever cubic runs further. asCubics() blends the resulting pairs.
 */
#include "shapes/shapes/morph.h"

#include "shapes/shapes/feature_mapping.h"
#include "shapes/shapes/float_mapping.h"
#include "shapes/shapes/polygon_measure.h"
#include "shapes/shapes/utils.h"

#include <optional>

namespace shapes {

// match() reads the members, not the moved-from parameters, so m_start and m_end must stay
// declared before m_morphMatch.
Morph::Morph(RoundedPolygon start, RoundedPolygon end)
    : m_start(std::move(start)), m_end(std::move(end)), m_morphMatch(match(m_start, m_end)) {}

QList<std::pair<Cubic, Cubic>> Morph::match(const RoundedPolygon &start, const RoundedPolygon &end) {
    const LengthMeasurer &measurer = lengthMeasurer();
    const MeasuredPolygon measured1 = MeasuredPolygon::measurePolygon(measurer, start);
    MeasuredPolygon measured2 = MeasuredPolygon::measurePolygon(measurer, end);
    const DoubleMapper mapper = featureMapper(measured1.features(), measured2.features());
    const double cut = mapper.map(0);
    measured2 = measured2.cutAndShift(cut);

    QList<std::pair<Cubic, Cubic>> pairs;
    pairs.reserve(measured1.size() + measured2.size());
    std::optional<MeasuredCubic> b1 = measured1.size() > 0 ? std::optional(measured1[0]) : std::nullopt;
    std::optional<MeasuredCubic> b2 = measured2.size() > 0 ? std::optional(measured2[0]) : std::nullopt;
    qsizetype i1 = 1, i2 = 1;
    while (b1 && b2) {
        // The last cubic's end is set to 1 outright: on the end outline, 1 + cut would wrap round
        // to cut, which stands for progress 0.
        const double e1 = i1 == measured1.size() ? 1.0 : b1->endOutlineProgress();
        const double e2 =
            i2 == measured2.size() ? 1.0 : mapper.mapBack(positiveModulo(b2->endOutlineProgress() + cut));
        // Both ends are in the start outline's progress. With e1 = 0.25 and e2 = 0.4, the start
        // cubic is used whole and the end cubic is cut at map(0.25) - cut; its rest meets the next
        // start cubic.
        const double m = std::min(e1, e2);

        std::optional<MeasuredCubic> piece1, piece2;
        // The tolerance keeps rounding differences from producing slivers. The side that supplied
        // m moves on to its next cubic, so the loop ends.
        if (e1 > m + 0.000001) {
            auto [first, second] = b1->cutAtProgress(m);
            piece1 = first;
            b1 = second;
        } else {
            piece1 = b1;
            b1 = i1 < measured1.size() ? std::optional(measured1[i1]) : std::nullopt;
            ++i1;
        }
        if (e2 > m + 0.000001) {
            auto [first, second] = b2->cutAtProgress(positiveModulo(mapper.map(m) - cut));
            piece2 = first;
            b2 = second;
        } else {
            piece2 = b2;
            b2 = i2 < measured2.size() ? std::optional(measured2[i2]) : std::nullopt;
            ++i2;
        }
        pairs.append({piece1->cubic(), piece2->cubic()});
    }
    return pairs;
}

QList<Cubic> Morph::asCubics(double progress) const {
    QList<Cubic> cubics;
    const qsizetype n = m_morphMatch.size();
    if (n == 0)
        return cubics;
    cubics.reserve(n);
    for (const auto &[from, to] : m_morphMatch) {
        const auto &a = from.points();
        const auto &b = to.points();
        cubics.append(Cubic(lerp(a[0], b[0], progress), lerp(a[1], b[1], progress), lerp(a[2], b[2], progress),
                            lerp(a[3], b[3], progress)));
    }
    // Makes the join exact despite rounding. first() and last() need a non-empty list, hence the
    // early return above.
    cubics.last() = cubics.last().withAnchor1(cubics.first().anchor0());
    return cubics;
}

} // namespace shapes
