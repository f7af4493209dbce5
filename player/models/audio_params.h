#pragma once

#include <QString>

#include <optional>

namespace player {

// The audio parameters that libmpv reports; the empty value has none set.
struct AudioParams
{
    std::optional<QString> format;
    std::optional<qint64> sampleRate;
    std::optional<QString> channels;
    std::optional<qint64> channelCount;
    std::optional<QString> hrChannels;

    friend bool operator==(const AudioParams &, const AudioParams &) = default;
    QString toString() const;
};

size_t qHash(const AudioParams &params, size_t seed = 0);

} // namespace player
