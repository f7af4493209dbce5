/*
 * Mixes a surface colour with its tint by a share interpolated from a fixed table of elevations.
 */
#include "layouts/src/theme/surface_tint.h"

#include "layouts/src/theme/theme_extensions.h"

#include <array>
#include <cmath>
#include <utility>

namespace themecolors {

QColor surfaceTintAt(const QColor &surface, const QColor &tint, double elevation)
{
    // NaN and infinity count as no elevation.
    if (!tint.isValid() || !std::isfinite(elevation) || elevation <= 0)
        return surface;
    static constexpr std::array<std::pair<double, double>, 6> steps{
        {{0, 0}, {1, 0.05}, {3, 0.08}, {6, 0.11}, {8, 0.12}, {12, 0.14}}};
    // Stands for elevations above 12, where the loop finds no step.
    double share = steps.back().second;
    for (std::size_t i = 1; i < steps.size(); ++i) {
        if (elevation <= steps[i].first) {
            const auto [e0, s0] = steps[i - 1];
            const auto [e1, s1] = steps[i];
            // At elevation 4.5 this is 0.08 + 0.03 * 1.5 / 3 = 0.095.
            share = s0 + (s1 - s0) * (elevation - e0) / (e1 - e0);
            break;
        }
    }
    QColor mixed = lerp(surface, tint, share);
    mixed.setAlpha(surface.toRgb().alpha());
    return mixed;
}

} // namespace themecolors
