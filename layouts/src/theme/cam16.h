#pragma once

#include <array>
#include <cstdint>

// The CAM16 colour appearance model (Li et al., 2017) for sRGB colours, with
// the helpers of the sRGB and CIE L*a*b* definitions it builds on. Colours
// cross this interface as 32-bit ARGB values; everything inside is doubles.
namespace colorscience {

using Argb = std::uint32_t;
using Vec3 = std::array<double, 3>;

Argb argbFromRgb(int red, int green, int blue);
int redOf(Argb argb);
int greenOf(Argb argb);
int blueOf(Argb argb);

// An sRGB channel (0 to 255) as linear light (0 to 100), and back (rounded,
// clamped to 0 to 255).
double linearized(int channel);
int delinearized(double linear);

// CIE XYZ (Y of white = 100) of an sRGB colour, and the sRGB colour of XYZ
// (rounded and clamped to the sRGB cube).
Vec3 xyzFromArgb(Argb argb);
Argb argbFromXyz(const Vec3 &xyz);
Vec3 linearRgbFromXyz(const Vec3 &xyz);
Argb argbFromLinearRgb(const Vec3 &linear);

// CIE L* (0 to 100) from relative luminance Y (0 to 100), and back.
double lstarFromY(double y);
double yFromLstar(double lstar);
double lstarFromArgb(Argb argb);
Argb argbFromLstar(double lstar);

// The conditions under which a colour is seen.
struct ViewingConditions
{
    // The standard conditions: D65 white, an adapting field of 200/pi times
    // the relative luminance of mid grey (L* 50), a mid-grey background and
    // an average surround; the illuminant is not discounted.
    static const ViewingConditions &standard();
    static ViewingConditions make(const Vec3 &whitePoint, double adaptingLuminance, double backgroundLstar,
                                  double surround, bool discountingIlluminant);

    double n = 0;
    double aw = 0;
    double nbb = 0;
    double ncb = 0;
    double c = 0;
    double nc = 0;
    Vec3 rgbD{};
    double fl = 0;
    double flRoot = 0;
    double z = 0;
};

// A colour as CAM16 sees it.
struct Cam16
{
    double hue = 0; // degrees, 0 to 360
    double chroma = 0;
    double j = 0; // lightness
    double q = 0; // brightness
    double m = 0; // colourfulness
    double s = 0; // saturation
    // CAM16-UCS coordinates.
    double jstar = 0;
    double astar = 0;
    double bstar = 0;

    static Cam16 fromArgb(Argb argb, const ViewingConditions &conditions = ViewingConditions::standard());
    static Cam16 fromXyz(const Vec3 &xyz, const ViewingConditions &conditions = ViewingConditions::standard());
    // From lightness J, chroma C and hue h (degrees).
    static Cam16 fromJch(double j, double chroma, double hue,
                         const ViewingConditions &conditions = ViewingConditions::standard());

    // The XYZ of this appearance under the conditions (may lie outside the sRGB gamut).
    Vec3 xyz(const ViewingConditions &conditions = ViewingConditions::standard()) const;
    Argb toArgb(const ViewingConditions &conditions = ViewingConditions::standard()) const;
};

} // namespace colorscience
