/*
 * Converts colours between packed ARGB, linear sRGB, XYZ, L* and the CAM16 appearance model. The
 * forward path runs from argb through linearized() and XYZ to Cam16::fromXyz(); Cam16::xyz()
 * undoes it step by step, and argbFromXyz() packs the result. Both directions read the factors
 * that ViewingConditions::make() works out once, so a colour has to be converted back under the
 * conditions it was made with. Linear channels and Y run from 0 to 100, and hues are in degrees.
 */
#include "layouts/src/theme/cam16.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace colorscience {

namespace {

using Matrix = std::array<Vec3, 3>;

Vec3 multiply(const Matrix &m, const Vec3 &v)
{
    return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

// Divides the adjugate by the determinant, so the matrix must not be singular.
Matrix inverse(const Matrix &m)
{
    const double a = m[0][0], b = m[0][1], c = m[0][2];
    const double d = m[1][0], e = m[1][1], f = m[1][2];
    const double g = m[2][0], h = m[2][1], i = m[2][2];
    const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    return {Vec3{(e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det},
            Vec3{(f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det},
            Vec3{(d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det}};
}

// Linear sRGB (0 to 100) to XYZ under D65.
const Matrix srgbToXyz{Vec3{0.41233895, 0.35762064, 0.18051042}, Vec3{0.2126, 0.7152, 0.0722},
                       Vec3{0.01932141, 0.11916382, 0.95034478}};
// Computed at start-up from the matrix above, which has to stay defined before it: globals in one
// source file are initialised in order.
const Matrix xyzToSrgb = inverse(srgbToXyz);

// The CAT16 chromatic adaptation matrix: XYZ to sharpened cone responses.
const Matrix cat16{Vec3{0.401288, 0.650173, -0.051461}, Vec3{-0.250268, 1.204414, 0.045854},
                   Vec3{-0.002079, 0.048952, 0.953127}};
const Matrix cat16Inverse = inverse(cat16);

constexpr double kappa = 24389.0 / 27.0;
constexpr double epsilon = 216.0 / 24389.0;

double labF(double t)
{
    // The two branches meet at epsilon: kappa * epsilon is 8, and (8 + 16) / 116 equals 6/29, the
    // cube root of 216/24389.
    return t > epsilon ? std::cbrt(t) : (kappa * t + 16.0) / 116.0;
}

double labInverseF(double ft)
{
    const double cube = ft * ft * ft;
    return cube > epsilon ? cube : (116.0 * ft - 16.0) / kappa;
}

double lerp(double a, double b, double t)
{
    return a + (b - a) * t;
}

double degrees(double radians)
{
    double value = radians * 180.0 / std::numbers::pi;
    // fmod keeps the sign of its input, so a negative angle needs a full turn added: -90 becomes
    // 270.
    value = std::fmod(value, 360.0);
    return value < 0 ? value + 360.0 : value;
}

// The post-adaptation compression of one channel (sign kept), and its inverse.
double compressed(double channel, double fl)
{
    // The magnitude stays below 400 however bright the channel is, which uncompressed() relies on
    // when it divides by 400 - magnitude.
    const double factor = std::pow(fl * std::abs(channel) / 100.0, 0.42);
    return std::copysign(400.0 * factor / (factor + 27.13), channel);
}

double uncompressed(double channel, double fl)
{
    const double magnitude = std::abs(channel);
    // Above 400 the quotient turns negative; it is held at 0 because pow() of a negative base with
    // a fractional exponent is NaN.
    const double base = std::max(0.0, 27.13 * magnitude / (400.0 - magnitude));
    return std::copysign(100.0 / fl * std::pow(base, 1.0 / 0.42), channel);
}

// The achromatic responses carry the +0.1 offset of the model; in the
// denominator of t it does not cancel.
constexpr double offsetSum = 0.305;

} // namespace

Argb argbFromRgb(int red, int green, int blue)
{
    // The alpha is always opaque. Masking wraps a channel instead of clamping it, so 256 becomes
    // 0; callers have to pass 0 to 255.
    return 0xFF000000u | (Argb(red & 0xFF) << 16) | (Argb(green & 0xFF) << 8) | Argb(blue & 0xFF);
}

int redOf(Argb argb) { return int((argb >> 16) & 0xFF); }
int greenOf(Argb argb) { return int((argb >> 8) & 0xFF); }
int blueOf(Argb argb) { return int(argb & 0xFF); }

double linearized(int channel)
{
    const double normalized = channel / 255.0;
    return 100.0 * (normalized <= 0.04045 ? normalized / 12.92 : std::pow((normalized + 0.055) / 1.055, 2.4));
}

int delinearized(double linear)
{
    const double normalized = linear / 100.0;
    // Negative input, which colours outside sRGB produce, takes the linear branch, so pow() never
    // sees it; the clamp below then makes it 0.
    const double encoded = normalized <= 0.0031308 ? normalized * 12.92
                                                   : 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
    return std::clamp(int(std::lround(encoded * 255.0)), 0, 255);
}

Vec3 xyzFromArgb(Argb argb)
{
    return multiply(srgbToXyz, Vec3{linearized(redOf(argb)), linearized(greenOf(argb)), linearized(blueOf(argb))});
}

Vec3 linearRgbFromXyz(const Vec3 &xyz)
{
    return multiply(xyzToSrgb, xyz);
}

Argb argbFromLinearRgb(const Vec3 &linear)
{
    return argbFromRgb(delinearized(linear[0]), delinearized(linear[1]), delinearized(linear[2]));
}

Argb argbFromXyz(const Vec3 &xyz)
{
    return argbFromLinearRgb(linearRgbFromXyz(xyz));
}

double lstarFromY(double y)
{
    return 116.0 * labF(y / 100.0) - 16.0;
}

double yFromLstar(double lstar)
{
    return 100.0 * labInverseF((lstar + 16.0) / 116.0);
}

double lstarFromArgb(Argb argb)
{
    return lstarFromY(xyzFromArgb(argb)[1]);
}

Argb argbFromLstar(double lstar)
{
    // Equal channels give a neutral grey. For L* 50, Y is about 18.42 and the channel 119.
    const int channel = delinearized(yFromLstar(lstar));
    return argbFromRgb(channel, channel, channel);
}

const ViewingConditions &ViewingConditions::standard()
{
    // The adapting luminance comes to about 11.73 here, from the Y of about 18.42 that belongs to
    // L* 50. The object is built on the first call and shared afterwards.
    static const ViewingConditions conditions = make(Vec3{95.047, 100.0, 108.883},
                                                     200.0 / std::numbers::pi * yFromLstar(50.0) / 100.0, 50.0,
                                                     2.0, false);
    return conditions;
}

ViewingConditions ViewingConditions::make(const Vec3 &whitePoint, double adaptingLuminance, double backgroundLstar,
                                          double surround, bool discountingIlluminant)
{
    ViewingConditions v;
    // Surround 0 is dark, 1 dim, 2 average; between them the factors blend.
    const double f = 0.8 + surround / 10.0;
    // The blend is in two pieces around dim: surround 2 gives f = 1.0 and c = 0.69, surround 1
    // gives 0.9 and 0.59, surround 0 gives 0.8 and 0.525.
    v.c = f >= 0.9 ? lerp(0.59, 0.69, (f - 0.9) * 10.0) : lerp(0.525, 0.59, (f - 0.8) * 10.0);
    v.nc = f;
    const Vec3 rgbW = multiply(cat16, whitePoint);
    double d = discountingIlluminant ? 1.0 : f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
    d = std::clamp(d, 0.0, 1.0);
    // d is the degree of adaptation. At 1 the white point's three responses all become
    // whitePoint[1]; at 0 the factors are 1 and nothing is adapted.
    for (int i = 0; i < 3; ++i)
        v.rgbD[i] = d * (whitePoint[1] / rgbW[i]) + 1.0 - d;
    const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
    const double k4 = k * k * k * k;
    const double k4f = 1.0 - k4;
    v.fl = k4 * adaptingLuminance + 0.1 * k4f * k4f * std::cbrt(5.0 * adaptingLuminance);
    v.flRoot = std::pow(v.fl, 0.25);
    // n also divides in nbb below, so backgroundLstar has to be above 0. For L* 50, n is about
    // 0.184, z about 1.909 and nbb about 1.017.
    v.n = yFromLstar(backgroundLstar) / whitePoint[1];
    v.z = 1.48 + std::sqrt(v.n);
    v.nbb = 0.725 / std::pow(v.n, 0.2);
    v.ncb = v.nbb;
    Vec3 adapted;
    for (int i = 0; i < 3; ++i)
        adapted[i] = compressed(v.rgbD[i] * rgbW[i], v.fl);
    // Uses the same 2 : 1 : 0.05 weights as p2 in fromXyz(), so the white point itself gets ac
    // equal to aw and a lightness j of 100. It needs fl, rgbD and nbb, and therefore comes last.
    v.aw = (2.0 * adapted[0] + adapted[1] + 0.05 * adapted[2]) * v.nbb;
    return v;
}

Cam16 Cam16::fromArgb(Argb argb, const ViewingConditions &conditions)
{
    return fromXyz(xyzFromArgb(argb), conditions);
}

Cam16 Cam16::fromXyz(const Vec3 &xyz, const ViewingConditions &v)
{
    const Vec3 rgb = multiply(cat16, xyz);
    const double rA = compressed(v.rgbD[0] * rgb[0], v.fl);
    const double gA = compressed(v.rgbD[1] * rgb[1], v.fl);
    const double bA = compressed(v.rgbD[2] * rgb[2], v.fl);

    // a and b are the red-green and yellow-blue differences. Their angle is the hue and their
    // length feeds the chroma, while p2 carries the achromatic signal.
    const double a = (11.0 * rA - 12.0 * gA + bA) / 11.0;
    const double b = (rA + gA - 2.0 * bA) / 9.0;
    const double u = (20.0 * rA + 20.0 * gA + 21.0 * bA) / 20.0;
    const double p2 = (40.0 * rA + 20.0 * gA + bA) / 20.0;
    const double hue = degrees(std::atan2(b, a));
    const double hueRadians = hue * std::numbers::pi / 180.0;

    const double ac = p2 * v.nbb;
    const double j = 100.0 * std::pow(ac / v.aw, v.c * v.z);
    const double q = 4.0 / v.c * std::sqrt(j / 100.0) * (v.aw + 4.0) * v.flRoot;
    // The cosine makes this factor vary with hue between 0.7 and 1.2.
    const double eHue = 0.25 * (std::cos(hueRadians + 2.0) + 3.8);
    const double p1 = 50000.0 / 13.0 * eHue * v.nc * v.ncb;
    // With 0.1 added to each response, u would grow by 0.1 * 61 / 20 = 0.305, which offsetSum
    // supplies. It also keeps black, where u is 0, from dividing by zero.
    const double t = p1 * std::hypot(a, b) / (u + offsetSum);
    const double alpha = std::pow(t, 0.9) * std::pow(1.64 - std::pow(0.29, v.n), 0.73);
    const double chroma = alpha * std::sqrt(j / 100.0);
    const double m = chroma * v.flRoot;
    const double s = 50.0 * std::sqrt(alpha * v.c / (v.aw + 4.0));

    Cam16 cam;
    cam.hue = hue;
    cam.chroma = chroma;
    cam.j = j;
    cam.q = q;
    cam.m = m;
    cam.s = s;
    // Stretches the lightness but keeps its ends: j = 0 stays 0, 50 becomes about 63 and 100 stays
    // 100. Together with the logarithm of m below, this gives the jstar, astar and bstar
    // coordinates.
    cam.jstar = (1.0 + 100.0 * 0.007) * j / (1.0 + 0.007 * j);
    const double mstar = std::log1p(0.0228 * m) / 0.0228;
    cam.astar = mstar * std::cos(hueRadians);
    cam.bstar = mstar * std::sin(hueRadians);
    return cam;
}

// Fills in the remaining fields with the formulas of fromXyz(), so a change to one has to be made
// in both. Nothing checks that the combination exists in sRGB, and the hue is stored without
// wrapping.
Cam16 Cam16::fromJch(double j, double chroma, double hue, const ViewingConditions &v)
{
    Cam16 cam;
    cam.hue = hue;
    cam.chroma = chroma;
    cam.j = j;
    cam.q = 4.0 / v.c * std::sqrt(j / 100.0) * (v.aw + 4.0) * v.flRoot;
    cam.m = chroma * v.flRoot;
    // Undoes chroma = alpha * sqrt(j / 100); black has no such quotient, so alpha is 0 there.
    const double alpha = j > 0 ? chroma / std::sqrt(j / 100.0) : 0.0;
    cam.s = 50.0 * std::sqrt(alpha * v.c / (v.aw + 4.0));
    const double hueRadians = hue * std::numbers::pi / 180.0;
    cam.jstar = (1.0 + 100.0 * 0.007) * j / (1.0 + 0.007 * j);
    const double mstar = std::log1p(0.0228 * cam.m) / 0.0228;
    cam.astar = mstar * std::cos(hueRadians);
    cam.bstar = mstar * std::sin(hueRadians);
    return cam;
}

// Inverts fromXyz() from hue, chroma and j alone; changing q, m, s or the starred fields has no
// effect on the result.
Vec3 Cam16::xyz(const ViewingConditions &v) const
{
    // Covers black, where the division would give infinity, or NaN when the chroma is 0 as well.
    const double alpha = (chroma == 0.0 || j == 0.0) ? 0.0 : chroma / std::sqrt(j / 100.0);
    const double t = std::pow(alpha / std::pow(1.64 - std::pow(0.29, v.n), 0.73), 1.0 / 0.9);
    const double hueRadians = hue * std::numbers::pi / 180.0;
    const double eHue = 0.25 * (std::cos(hueRadians + 2.0) + 3.8);
    const double ac = v.aw * std::pow(j / 100.0, 1.0 / v.c / v.z);
    const double p1 = eHue * (50000.0 / 13.0) * v.nc * v.ncb;
    const double p2 = ac / v.nbb;
    const double hueSin = std::sin(hueRadians);
    const double hueCos = std::cos(hueRadians);
    // sqrt(a^2 + b^2) = t (u + offsets) / p1, with u = p2 - (11 a + 108 b) / 23.
    const double gamma = 23.0 * (p2 + offsetSum) * t / (23.0 * p1 + 11.0 * t * hueCos + 108.0 * t * hueSin);
    const double a = gamma * hueCos;
    const double b = gamma * hueSin;
    // Solves the p2, a and b equations of fromXyz() for the three responses. With a = b = 0 each
    // is 460/1403 of p2, and 61/20 of that is p2 again.
    const double rA = (460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0;
    const double gA = (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0;
    const double bA = (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0;
    // The steps are undone in reverse order: compression, then the adaptation factors, then the
    // CAT16 matrix.
    const Vec3 rgb{uncompressed(rA, v.fl) / v.rgbD[0], uncompressed(gA, v.fl) / v.rgbD[1],
                   uncompressed(bA, v.fl) / v.rgbD[2]};
    return multiply(cat16Inverse, rgb);
}

Argb Cam16::toArgb(const ViewingConditions &conditions) const
{
    // A colour outside sRGB is clamped channel by channel, so reading the result back with
    // fromArgb() can give another hue, chroma and lightness.
    return argbFromXyz(xyz(conditions));
}

} // namespace colorscience
