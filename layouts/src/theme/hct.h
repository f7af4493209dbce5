#pragma once

#include "layouts/src/theme/cam16.h"

namespace colorscience {

// A colour by hue and chroma (of CAM16) and tone (CIE L*): the perceptual
// space in which tonal palettes are made. Building from a hue, chroma and
// tone finds the sRGB colour of that hue and tone whose chroma comes nearest
// the one asked for: the chroma itself when the sRGB gamut holds it, else the
// nearest the gamut holds at that hue and tone. Where no colour of that hue
// has that tone inside the gamut (at some hues just below white), the colour
// is drawn towards the grey of its luminance until it fits.
class Hct
{
public:
    static Hct from(double hue, double chroma, double tone);
    static Hct fromArgb(Argb argb);

    double hue() const { return m_hue; }
    double chroma() const { return m_chroma; }
    double tone() const { return m_tone; }
    Argb toArgb() const { return m_argb; }

private:
    explicit Hct(Argb argb);

    double m_hue = 0;
    double m_chroma = 0;
    double m_tone = 0;
    Argb m_argb = 0xFF000000u;
};

// The sRGB colour of the hue, chroma and tone as Hct::from finds it.
Argb solveHct(double hue, double chroma, double tone);

// The hue in degrees, in [0, 360).
double sanitizedDegrees(double degrees);

} // namespace colorscience
