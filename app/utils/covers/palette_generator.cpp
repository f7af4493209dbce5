/*
 * Reduces a picture to a short ordered list of colours. fromFile() runs decode() and fromImage()
 * on a worker; fromImage() packs the pixels for fromByteData(), which sends them through
 * quantize() and then order(). quantize() counts colours in one vector, and its boxes are index
 * ranges into that vector, so splitting a box sorts the shared entries in place. The colour filter
 * runs twice there, on the counted colours and again on the box averages.
 */
#include "app/utils/covers/palette_generator.h"

#include "platform/async.h"

#include <QCoroFuture>
#include <QHash>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

// Swatches that compare equal have the same rgba() and population, so they hash alike, as QHash
// requires.
size_t qHash(const PaletteColor &swatch, size_t seed) noexcept
{
    return qHash(swatch.color.rgba(), seed) ^ qHash(swatch.population, seed);
}

HslColor HslColor::fromColor(const QColor &color)
{
    const double r = color.red() / 255.0;
    const double g = color.green() / 255.0;
    const double b = color.blue() / 255.0;
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    const double delta = max - min;
    HslColor hsl;
    hsl.lightness = (max + min) / 2.0;
    // Greys leave with hue and saturation 0. Black and white must leave here too: for them the
    // divisor 1 - |2L - 1| below is 0.
    if (delta == 0.0)
        return hsl;
    hsl.saturation = delta / (1.0 - std::abs(2.0 * hsl.lightness - 1.0));
    hsl.saturation = std::clamp(hsl.saturation, 0.0, 1.0);
    double hue;
    if (max == r)
        hue = 60.0 * std::fmod((g - b) / delta, 6.0);
    else if (max == g)
        hue = 60.0 * ((b - r) / delta + 2.0);
    else
        hue = 60.0 * ((r - g) / delta + 4.0);
    // std::fmod keeps the sign of its dividend, so a red with more blue than green comes out
    // negative: (248, 0, 8) gives about -1.9, stored as 358.1.
    if (hue < 0.0)
        hue += 360.0;
    hsl.hue = hue;
    return hsl;
}

bool PaletteGenerator::avoidRedBlackWhitePaletteFilter(const HslColor &color)
{
    // For channels masked to multiples of 8, greys 248 (0.973) and 8 (0.031) are dropped, while
    // 240 (0.941) and 16 (0.063) stay.
    if (color.lightness >= 0.95 || color.lightness <= 0.05)
        return false;
    // Saturation decides within the band: (200, 120, 80) has hue 20 and saturation 0.52 and is
    // dropped, while (248, 120, 0) has hue 29 and saturation 1 and stays.
    const bool redBand = color.hue >= 10.0 && color.hue <= 37.0 && color.saturation <= 0.82;
    return !redBand;
}

double PaletteGenerator::luminance(const QColor &color)
{
    auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.red()) + 0.7152 * linear(color.green()) + 0.0722 * linear(color.blue());
}

namespace {

bool accepted(const QColor &color)
{
    return PaletteGenerator::avoidRedBlackWhitePaletteFilter(HslColor::fromColor(color));
}

struct Entry
{
    int r, g, b;
    int count;
};

// A run of entries, lower to upper inclusive, with the channel bounds and pixel count that fit()
// derives from it. Call fit() again after changing either end.
struct Box
{
    int lower = 0;
    int upper = 0;
    int minR = 0, maxR = 0, minG = 0, maxG = 0, minB = 0, maxB = 0;
    qint64 population = 0;

    // Both ends of a side count, so a single colour has volume 1 and a box flat in one channel
    // still ranks by the other two.
    qint64 volume() const
    {
        return qint64(maxR - minR + 1) * (maxG - minG + 1) * (maxB - minB + 1);
    }

    void fit(const std::vector<Entry> &colors)
    {
        // The bounds start inverted so that the first entry sets both ends; the range must hold at
        // least one entry.
        minR = minG = minB = 255;
        maxR = maxG = maxB = 0;
        population = 0;
        for (int i = lower; i <= upper; ++i) {
            const Entry &e = colors[size_t(i)];
            minR = std::min(minR, e.r);
            maxR = std::max(maxR, e.r);
            minG = std::min(minG, e.g);
            maxG = std::max(maxG, e.g);
            minB = std::min(minB, e.b);
            maxB = std::max(maxB, e.b);
            population += e.count;
        }
    }
};

// Splits box (index) of boxes; the new box goes to the end of the queue.
void split(std::vector<Box> &boxes, size_t index, std::vector<Entry> &colors)
{
    Box &box = boxes[index];
    const int rangeR = box.maxR - box.minR;
    const int rangeG = box.maxG - box.minG;
    const int rangeB = box.maxB - box.minB;
    enum { Red, Green, Blue } dimension;
    // The widest channel is cut; on a tie red goes before green and green before blue.
    if (rangeR >= rangeG && rangeR >= rangeB)
        dimension = Red;
    else if (rangeG >= rangeB)
        dimension = Green;
    else
        dimension = Blue;
    // The cut channel is the most significant part and the other two break ties. Channels stay
    // below 256, so the parts cannot overlap.
    auto key = [dimension](const Entry &e) {
        switch (dimension) {
        case Red: return e.r * 65536 + e.g * 256 + e.b;
        case Green: return e.g * 65536 + e.r * 256 + e.b;
        case Blue: break;
        }
        return e.b * 65536 + e.g * 256 + e.r;
    };
    // Only this box's range is sorted, which leaves the ranges of the other boxes intact.
    std::stable_sort(colors.begin() + box.lower, colors.begin() + box.upper + 1,
                     [&key](const Entry &a, const Entry &b) { return key(a) < key(b); });
    const qint64 median = (box.population + 1) / 2; // half, rounded half away from zero
    qint64 sum = 0;
    int splitPoint = box.upper - 1;
    for (int i = 0; box.lower + i <= box.upper; ++i) {
        sum += colors[size_t(box.lower + i)].count;
        if (sum >= median) {
            // Stopping at upper - 1 leaves the new box at least one entry. Counts 1, 1, 10 have
            // median 6, reached at the third entry; the cut still falls after the second.
            splitPoint = std::min(box.upper - 1, box.lower + i);
            break;
        }
    }
    Box added;
    added.lower = splitPoint + 1;
    added.upper = box.upper;
    added.fit(colors);
    box.upper = splitPoint;
    box.fit(colors);
    // Appending may reallocate the vector and invalidate the reference box, so it follows the last
    // use of box.
    boxes.push_back(added);
}

} // namespace

QList<PaletteColor> PaletteGenerator::quantize(const EncodedImage &image, int maximumColors)
{
    QHash<quint32, int> indexOf;
    std::vector<Entry> colors;
    // The smaller of the stated size and the bytes present, so a short buffer is not read past its
    // end.
    const qsizetype pixels = std::min<qsizetype>(qsizetype(image.width) * image.height, image.bytes.size() / 4);
    const auto *data = reinterpret_cast<const uchar *>(image.bytes.constData());
    for (qsizetype p = 0; p < pixels; ++p) {
        const uchar *px = data + p * 4;
        // Fully transparent pixels do not count; partly transparent ones count in full.
        if (px[3] == 0)
            continue;
        // The mask clears the low three bits, so 248 to 255 all become 248 and near shades share
        // one entry.
        const int r = px[0] & kChannelMask;
        const int g = px[1] & kChannelMask;
        const int b = px[2] & kChannelMask;
        const quint32 packed = quint32(r) << 16 | quint32(g) << 8 | quint32(b);
        auto it = indexOf.constFind(packed);
        if (it == indexOf.constEnd()) {
            indexOf.insert(packed, int(colors.size()));
            colors.push_back({r, g, b, 1});
        } else {
            ++colors[size_t(*it)].count;
        }
    }
    // Erasing shifts the entries, so the positions in indexOf are stale from here on.
    std::erase_if(colors, [](const Entry &e) { return !accepted(QColor(e.r, e.g, e.b)); });

    QList<PaletteColor> result;
    if (colors.empty())
        return result;
    if (qsizetype(colors.size()) <= maximumColors) {
        for (const Entry &e : colors)
            result.append({QColor(e.r, e.g, e.b), e.count});
        return result;
    }

    std::vector<Box> boxes;
    Box whole;
    whole.lower = 0;
    whole.upper = int(colors.size()) - 1;
    whole.fit(colors);
    boxes.push_back(whole);
    while (qsizetype(boxes.size()) < maximumColors) {
        // The box of largest volume; among equals the one queued first.
        size_t largest = 0;
        for (size_t i = 1; i < boxes.size(); ++i) {
            if (boxes[i].volume() > boxes[largest].volume())
                largest = i;
        }
        // The entries are distinct colours, so a one-entry box has volume 1. When that is the
        // largest volume, no box can be split.
        if (boxes[largest].lower == boxes[largest].upper)
            break; // every box holds one colour
        split(boxes, largest, colors);
    }
    std::stable_sort(boxes.begin(), boxes.end(),
                     [](const Box &a, const Box &b) { return a.volume() > b.volume(); });
    for (const Box &box : boxes) {
        // The average is weighted by pixels: red 8 seen three times and 16 once gives 40 / 4 = 10.
        // Each box holds an entry counted at least once, so population is not 0.
        double r = 0, g = 0, b = 0;
        qint64 population = 0;
        for (int i = box.lower; i <= box.upper; ++i) {
            const Entry &e = colors[size_t(i)];
            r += double(e.r) * e.count;
            g += double(e.g) * e.count;
            b += double(e.b) * e.count;
            population += e.count;
        }
        const QColor average(int(std::lround(r / population)), int(std::lround(g / population)),
                             int(std::lround(b / population)));
        // An average can land in a filtered range although its colours did not, so fewer than
        // maximumColors swatches may come back.
        if (accepted(average))
            result.append({average, int(population)});
    }
    return result;
}

QList<PaletteColor> PaletteGenerator::order(QList<PaletteColor> swatches)
{
    if (swatches.isEmpty())
        return swatches;
    // The next sort is stable, so this order by population survives only among swatches of equal
    // score.
    std::stable_sort(swatches.begin(), swatches.end(),
                     [](const PaletteColor &a, const PaletteColor &b) { return a.population > b.population; });
    // The differences add up to twice the gap between the largest and smallest channel; greys
    // score 0 and sort first.
    auto score = [](const QColor &c) {
        const int r = c.red(), g = c.green(), b = c.blue();
        return double(std::abs(r - g) + std::abs(g - b) + std::abs(b - r)) * luminance(c);
    };
    std::stable_sort(swatches.begin(), swatches.end(), [&score](const PaletteColor &a, const PaletteColor &b) {
        return score(a.color) < score(b.color);
    });
    auto isGrey = [](const QColor &c) {
        const int r = c.red(), g = c.green(), b = c.blue();
        const double mean = (r + g + b) / 3.0;
        return std::abs(r - g) < 16 && std::abs(g - b) < 16 && std::abs(b - r) < 16 && mean >= 120.0
            && mean <= 220.0;
    };
    QList<PaletteColor> copy;
    for (const PaletteColor &swatch : swatches) {
        if (!isGrey(swatch.color))
            copy.append(swatch);
    }
    if (copy.isEmpty())
        return swatches;
    const QColor first = copy.first().color;
    const QColor last = copy.last().color;
    // A lone swatch is compared with itself and matches; the size test at the end then discards
    // the change.
    if (std::abs(first.red() - last.red()) < 16 && std::abs(first.green() - last.green()) < 16
        && std::abs(first.blue() - last.blue()) < 16) {
        copy.removeLast();
        // A light first colour gets the dark grey 33, any other the light grey 222.
        const int level = luminance(first) > 0.5 ? int(std::lround(0.13 * 255)) : int(std::lround(0.87 * 255));
        copy.append({QColor(level, level, level), 0});
    }
    // With two or fewer colours left, the sorted input is returned instead, mid greys included and
    // without the added grey.
    return copy.size() > 2 ? copy : swatches;
}

PaletteGenerator PaletteGenerator::fromColors(QList<PaletteColor> swatches)
{
    PaletteGenerator generator;
    generator.m_swatches = order(std::move(swatches));
    return generator;
}

PaletteGenerator PaletteGenerator::fromByteData(const EncodedImage &image)
{
    return fromColors(quantize(image, kMaximumColors));
}

PaletteGenerator PaletteGenerator::fromImage(const QImage &image)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        throw PaletteError("Failed to encode the image.");
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    EncodedImage encoded;
    encoded.width = rgba.width();
    encoded.height = rgba.height();
    encoded.bytes.reserve(qsizetype(encoded.width) * encoded.height * 4);
    // Rows are copied one by one at width * 4 bytes, which keeps any scan line padding out of the
    // packed buffer.
    for (int y = 0; y < rgba.height(); ++y)
        encoded.bytes.append(reinterpret_cast<const char *>(rgba.constScanLine(y)), qsizetype(rgba.width()) * 4);
    return fromByteData(encoded);
}

QImage PaletteGenerator::decode(const QString &path, int width)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        throw PaletteError(QStringLiteral("Cannot decode %1: %2").arg(path, reader.errorString()).toStdString());
    }
    // The picture is never enlarged: 600 x 900 becomes 40 x 60, but a width of 30 stays 30. The
    // lower bound on the height keeps a 4000 x 10 strip from rounding to 0 rows.
    const int targetWidth = std::max(1, std::min(width, size.width()));
    const int targetHeight = std::max(1, int(std::lround(double(size.height()) * targetWidth / size.width())));
    reader.setScaledSize(QSize(targetWidth, targetHeight));
    QImage image = reader.read();
    if (image.isNull())
        throw PaletteError(QStringLiteral("Cannot decode %1: %2").arg(path, reader.errorString()).toStdString());
    return image.convertToFormat(QImage::Format_RGBA8888);
}

QList<QColor> PaletteGenerator::colors() const
{
    QList<QColor> result;
    result.reserve(m_swatches.size());
    for (const PaletteColor &swatch : m_swatches)
        result.append(swatch.color);
    return result;
}

namespace {

// What the worker hands back: exceptions do not cross QFuture as they are.
struct Outcome
{
    std::optional<PaletteGenerator> palette;
    QString error;
};

// The future is taken by value so that the coroutine frame holds it while waiting.
QCoro::Task<Outcome> awaitOutcome(QFuture<Outcome> future)
{
    co_return co_await future;
}

} // namespace

QCoro::Task<PaletteGenerator> PaletteGenerator::fromFile(QString path, std::chrono::milliseconds timeout)
{
    // A timeout ends only the wait. The started function cannot be cancelled and runs on, so it
    // owns a copy of path.
    QFuture<Outcome> job = QtConcurrent::run([path]() -> Outcome {
        try {
            return {PaletteGenerator::fromImage(PaletteGenerator::decode(path)), {}};
        } catch (const std::exception &error) {
            return {std::nullopt, QString::fromStdString(error.what())};
        }
    });
    Outcome outcome;
    try {
        outcome = co_await platform::withTimeout(awaitOutcome(std::move(job)), timeout);
    } catch (const platform::TimeoutError &) {
        throw PaletteError(("Timeout occurred trying to load from " + path).toStdString());
    }
    if (!outcome.palette)
        throw PaletteError(outcome.error.toStdString());
    auto palette = *outcome.palette;
    co_return palette;
}
