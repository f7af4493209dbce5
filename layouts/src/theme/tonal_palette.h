#pragma once

#include "layouts/src/theme/hct.h"

namespace colorscience {

// The colours of one hue and chroma at every tone from 0 (black) to 100 (white).
class TonalPalette
{
public:
    TonalPalette() = default;
    TonalPalette(double hue, double chroma);
    // The hue and chroma of a colour.
    static TonalPalette fromArgb(Argb argb);

    double hue() const { return m_hue; }
    double chroma() const { return m_chroma; }
    Argb tone(double tone) const { return solveHct(m_hue, m_chroma, tone); }

private:
    double m_hue = 0;
    double m_chroma = 0;
};

// The six tonal palettes of a Material 3 colour scheme, from one seed colour:
// primary with the seed's hue and at least chroma 48, secondary chroma 16,
// tertiary 60 degrees on at chroma 24, neutral chroma 4, neutral variant
// chroma 8, and the error palette (hue 25, chroma 84).
struct CorePalette
{
    TonalPalette primary;
    TonalPalette secondary;
    TonalPalette tertiary;
    TonalPalette neutral;
    TonalPalette neutralVariant;
    TonalPalette error;

    static CorePalette of(Argb seed);
};

} // namespace colorscience
