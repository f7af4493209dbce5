#pragma once

// WAV and AIFF files in a save: their chunks, audio of no recorded end, and
// a WAV file's INFO list, a tag of its own beside the ID3v2 chunk.

#include "tags/helper/audio_content.h"

#include <taglib/infotag.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace TagLib {
class File;
class PropertyMap;
namespace ID3v2 {
class Frame;
class Tag;
} // namespace ID3v2
} // namespace TagLib

namespace tags::helper {

// The top-level chunks of a WAV or AIFF file: (name, offset of the header,
// declared size) in order, as far as they lie in the file.
struct Chunk {
    std::string name;
    std::uint64_t at = 0;
    std::uint64_t size = 0;
};

std::optional<std::vector<Chunk>> riffChunks(int fd, Container container);

// Why the audio of a WAV or AIFF file has no known end (a save would put its
// tag chunk where readers take it for audio, or wrap the file's size);
// empty when it has one or the file is of another container.
std::string unknownAudioLength(int fd, Container container);

// A WAV file's INFO fields as they are held; none for other files.
std::optional<TagLib::RIFF::Info::FieldListMap> infoList(TagLib::File *file);

// Puts a WAV file's INFO fields back to those of infoList().
void setInfoList(TagLib::File *file, const TagLib::RIFF::Info::FieldListMap &fields);

// The INFO fields (their identifiers, unprintable bytes escaped) whose
// texts, as written to the file, differ between the two lists.
std::vector<std::string> infoDifference(const TagLib::RIFF::Info::FieldListMap &expected,
                                        const TagLib::RIFF::Info::FieldListMap &saved);

} // namespace tags::helper
