#include "layouts/src/theme/hct.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace colorscience {

namespace {

// Linear sRGB (0 to 100) of the CAM16 appearance J, C, h.
Vec3 linearRgbAt(double j, double chroma, double hue)
{
    return linearRgbFromXyz(Cam16::fromJch(j, chroma, hue).xyz());
}

double luminanceAt(double j, double chroma, double hue)
{
    return Cam16::fromJch(j, chroma, hue).xyz()[1];
}

// The CAM16 lightness at which hue and chroma have relative luminance y:
// false position (Illinois) on a bracket from black upwards.
double lightnessFor(double y, double chroma, double hue)
{
    double low = 0.0;
    double lowValue = -y;
    double high = 100.0;
    double highValue = luminanceAt(high, chroma, hue) - y;
    while (highValue < 0 && high < 1000.0) {
        low = high;
        lowValue = highValue;
        high *= 2.0;
        highValue = luminanceAt(high, chroma, hue) - y;
    }
    int side = 0;
    double j = high;
    for (int i = 0; i < 100; ++i) {
        j = (low * highValue - high * lowValue) / (highValue - lowValue);
        const double value = luminanceAt(j, chroma, hue) - y;
        if (std::abs(value) < 1e-11 * std::max(1.0, y) || high - low < 1e-13)
            break;
        if (value > 0) {
            high = j;
            highValue = value;
            if (side == 1)
                lowValue /= 2.0;
            side = 1;
        } else {
            low = j;
            lowValue = value;
            if (side == -1)
                highValue /= 2.0;
            side = -1;
        }
    }
    return j;
}

bool inGamut(const Vec3 &linear)
{
    constexpr double tolerance = 1e-7;
    return std::all_of(linear.begin(), linear.end(),
                       [](double channel) { return channel >= -tolerance && channel <= 100.0 + tolerance; });
}

// The colour of hue and chroma at luminance y, when the sRGB gamut holds it.
std::optional<Vec3> colourAt(double y, double chroma, double hue)
{
    const Vec3 linear = linearRgbAt(lightnessFor(y, chroma, hue), chroma, hue);
    if (!inGamut(linear))
        return std::nullopt;
    return linear;
}

Vec3 clamped(Vec3 linear)
{
    for (double &channel : linear)
        channel = std::clamp(channel, 0.0, 100.0);
    return linear;
}

} // namespace

double sanitizedDegrees(double degrees)
{
    degrees = std::fmod(degrees, 360.0);
    return degrees < 0 ? degrees + 360.0 : degrees;
}

Argb solveHct(double hue, double chroma, double tone)
{
    if (!(chroma >= 0.0001) || !(tone > 0.0001) || tone >= 99.9999)
        return argbFromLstar(std::clamp(std::isfinite(tone) ? tone : 0.0, 0.0, 100.0));
    hue = sanitizedDegrees(hue);
    const double y = yFromLstar(tone);
    if (const std::optional<Vec3> exact = colourAt(y, chroma, hue))
        return argbFromLinearRgb(clamped(*exact));

    // Out of gamut. Along the colours of this hue and tone (by chroma) the
    // gamut holds one stretch; find a colour in it. The achromatic colour of
    // CAM16 is not the sRGB grey: near white and black it may lie outside
    // the gamut, and the stretch then starts above chroma 0.
    const double reach = chroma + 10.0;
    std::optional<double> inside;
    if (colourAt(y, 0.0, hue)) {
        inside = 0.0;
    } else {
        // The chroma whose colour oversteps the gamut least.
        const auto overstep = [&](double c) {
            const Vec3 linear = linearRgbAt(lightnessFor(y, c, hue), c, hue);
            double worst = 0.0;
            for (double channel : linear)
                worst = std::max({worst, -channel, channel - 100.0});
            return worst;
        };
        constexpr double golden = 0.6180339887498949;
        double low = 0.0;
        double high = reach;
        double left = high - golden * (high - low);
        double right = low + golden * (high - low);
        double leftValue = overstep(left);
        double rightValue = overstep(right);
        for (int i = 0; i < 60 && high - low > 1e-6; ++i) {
            if (leftValue < rightValue) {
                high = right;
                right = left;
                rightValue = leftValue;
                left = high - golden * (high - low);
                leftValue = overstep(left);
            } else {
                low = left;
                left = right;
                leftValue = rightValue;
                right = low + golden * (high - low);
                rightValue = overstep(right);
            }
        }
        const double best = (low + high) / 2.0;
        if (colourAt(y, best, hue))
            inside = best;
    }
    if (!inside) {
        // No colour of this hue has this tone in the gamut: the colour asked
        // for, drawn towards the sRGB grey of its luminance until it fits.
        const Vec3 target = linearRgbAt(lightnessFor(y, chroma, hue), chroma, hue);
        double fraction = 1.0;
        for (double channel : target) {
            if (channel > 100.0)
                fraction = std::min(fraction, (100.0 - y) / (channel - y));
            else if (channel < 0.0)
                fraction = std::min(fraction, y / (y - channel));
        }
        Vec3 linear;
        for (int i = 0; i < 3; ++i)
            linear[i] = y + (target[i] - y) * fraction;
        return argbFromLinearRgb(clamped(linear));
    }

    // The end of the stretch nearest the chroma asked for.
    double in = *inside;
    double out = chroma;
    Vec3 best = *colourAt(y, in, hue);
    for (int i = 0; i < 60 && std::abs(out - in) > 1e-9; ++i) {
        const double middle = (in + out) / 2.0;
        if (const std::optional<Vec3> linear = colourAt(y, middle, hue)) {
            in = middle;
            best = *linear;
        } else {
            out = middle;
        }
    }
    return argbFromLinearRgb(clamped(best));
}

Hct::Hct(Argb argb)
    : m_argb(argb | 0xFF000000u)
{
    const Cam16 cam = Cam16::fromArgb(m_argb);
    m_hue = cam.hue;
    m_chroma = cam.chroma;
    m_tone = lstarFromArgb(m_argb);
}

Hct Hct::from(double hue, double chroma, double tone)
{
    return Hct(solveHct(hue, chroma, tone));
}

Hct Hct::fromArgb(Argb argb)
{
    return Hct(argb);
}

} // namespace colorscience
