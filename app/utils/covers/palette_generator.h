#pragma once

#include <QByteArray>
#include <QColor>
#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QString>

#include <chrono>
#include <stdexcept>

// One representative colour of an image: an opaque colour and the number of
// pixels it stands for (0 for an added contrast grey).
struct PaletteColor
{
    QColor color;
    int population = 0;

    bool operator==(const PaletteColor &other) const
    {
        return color == other.color && population == other.population;
    }
};

size_t qHash(const PaletteColor &swatch, size_t seed = 0) noexcept;

// Raw pixels: rows top to bottom, each left to right, 4 bytes a pixel in the
// order red, green, blue, alpha (not premultiplied).
struct EncodedImage
{
    QByteArray bytes;
    int width = 0;
    int height = 0;
};

// A colour in HSL form: hue in degrees [0, 360), saturation and lightness in
// [0, 1], by the standard conversion from RGB.
struct HslColor
{
    double hue = 0.0;
    double saturation = 0.0;
    double lightness = 0.0;

    static HslColor fromColor(const QColor &color);
};

// Thrown when no palette could be built from an image.
class PaletteError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The short ordered list of representative colours of an image. Colours are
// counted at five bits a channel; near white, near black and skin reds are
// dropped; more than kMaximumColors are reduced by a median cut; the result is
// ordered least colourful and darkest first, with a contrasting grey added
// when the first and the last colour are too alike.
//
// The building blocks (quantize, order, fromByteData, fromImage) are pure and
// run on any thread; fromFile decodes and quantises on a worker thread.
class PaletteGenerator
{
public:
    static constexpr int kMaximumColors = 16;
    static constexpr int kChannelMask = 0xF8;
    // Images are decoded this many pixels wide (about 1,600 pixels a cover).
    static constexpr int kDecodeWidth = 40;
    static constexpr std::chrono::milliseconds kImageTimeout{5000};

    PaletteGenerator() = default;

    // Decodes the image file (or Qt resource) kDecodeWidth wide and builds its
    // palette on a worker thread. Throws PaletteError at once when the file
    // cannot be decoded, and "Timeout occurred trying to load from <path>"
    // when the work takes longer than timeout.
    static QCoro::Task<PaletteGenerator> fromFile(QString path,
                                                  std::chrono::milliseconds timeout = kImageTimeout);

    // Reads the image kDecodeWidth wide (keeping its aspect ratio) as
    // unpremultiplied RGBA8888. Throws PaletteError with the reader's message.
    static QImage decode(const QString &path, int width = kDecodeWidth);

    // Throws PaletteError "Failed to encode the image." for an image without pixels.
    static PaletteGenerator fromImage(const QImage &image);
    static PaletteGenerator fromByteData(const EncodedImage &image);
    static PaletteGenerator fromColors(QList<PaletteColor> swatches);

    // The histogram, filter and median cut: swatches before ordering.
    static QList<PaletteColor> quantize(const EncodedImage &image, int maximumColors = kMaximumColors);
    // The ordering rule applied by fromColors.
    static QList<PaletteColor> order(QList<PaletteColor> swatches);

    // True when a colour may stay in a palette: not near white or black, not
    // in the skin-red band.
    static bool avoidRedBlackWhitePaletteFilter(const HslColor &color);
    // WCAG 2.0 relative luminance.
    static double luminance(const QColor &color);

    const QList<PaletteColor> &swatches() const { return m_swatches; }
    // The swatches' colours in order; empty when there are none.
    QList<QColor> colors() const;

private:
    QList<PaletteColor> m_swatches;
};
