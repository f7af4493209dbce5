/*
 * Derives palettes that keep only a hue and a chroma, so the tone of the source colour is dropped.
 */
#include "layouts/src/theme/tonal_palette.h"

#include <algorithm>

namespace colorscience {

TonalPalette::TonalPalette(double hue, double chroma)
    : m_hue(sanitizedDegrees(hue))
    , m_chroma(std::max(0.0, chroma))
{
}

TonalPalette TonalPalette::fromArgb(Argb argb)
{
    const Hct hct = Hct::fromArgb(argb);
    return TonalPalette(hct.hue(), hct.chroma());
}

CorePalette CorePalette::of(Argb seed)
{
    const Hct hct = Hct::fromArgb(seed);
    const double hue = hct.hue();
    // A seed hue of 330 makes the tertiary hue 390; the constructor passes it through
    // sanitizedDegrees().
    return CorePalette{
        TonalPalette(hue, std::max(48.0, hct.chroma())),
        TonalPalette(hue, 16.0),
        TonalPalette(hue + 60.0, 24.0),
        TonalPalette(hue, 4.0),
        TonalPalette(hue, 8.0),
        TonalPalette(25.0, 84.0),
    };
}

} // namespace colorscience
