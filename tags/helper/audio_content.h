#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tags::helper {

// The kinds of file whose audio bytes can be told apart from their tags.
enum class Container {
    Unknown,
    Flac,
    Mpeg, // MP3 and the other formats with tags at their ends (WavPack, APE, Musepack)
    Mp4,
    Ogg,
    Wav,
    Aiff,
    Asf,
};

// Byte ranges (offset, length) of a file that hold its audio: what a tag
// save must leave as it is, wherever it moves.
using AudioRanges = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

// The audio ranges of the open file fd of that container; none when the
// container is unknown or the file does not parse as one.
std::optional<AudioRanges> audioRanges(int fd, Container container);

// Whether the audio ranges of a and b hold the same bytes.
bool sameAudioBytes(int a, const AudioRanges &rangesA, int b, const AudioRanges &rangesB);

} // namespace tags::helper
