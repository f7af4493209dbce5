/*
 * Holds video values as optionals, so that an unset field stays distinct from a zero or an empty
 * text when records are compared or printed.
 */
#pragma once

#include <QString>

#include <optional>

namespace player {

// The video parameters that libmpv reports; the empty value has none set.
struct VideoParams
{
    std::optional<QString> pixelformat;
    std::optional<QString> hwPixelformat;
    std::optional<qint64> w;
    std::optional<qint64> h;
    std::optional<qint64> dw;
    std::optional<qint64> dh;
    std::optional<double> aspect;
    std::optional<double> par;
    std::optional<QString> colormatrix;
    std::optional<QString> colorlevels;
    std::optional<QString> primaries;
    std::optional<QString> gamma;
    std::optional<double> sigPeak;
    std::optional<QString> light;
    std::optional<QString> chromaLocation;
    std::optional<qint64> rotate;
    std::optional<QString> stereoIn;
    std::optional<qint64> averageBpp;
    std::optional<QString> alpha;

    // Compares every field: an unset w differs from a w of 0, and doubles must match exactly, so
    // the smallest change of aspect makes two records unequal.
    friend bool operator==(const VideoParams &, const VideoParams &) = default;
    QString toString() const;
};

} // namespace player
