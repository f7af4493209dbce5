#pragma once

#include "tags/helper_protocol.h"

#include <optional>
#include <string>

namespace TagLib { class File; }

namespace tags::helper {

// Embedded pictures of any file type TagLib knows, each through the
// format's own picture store (ID3v2 APIC frames, FLAC picture blocks, Xiph
// picture blocks, MP4 "covr", ASF WM/Picture, APE cover items).

// The first embedded picture, if any.
std::optional<Picture> firstPicture(TagLib::File *file);

// Replaces every embedded picture with this one. False when the file type
// cannot hold pictures or the picture's type or format is not storable.
bool replacePictures(TagLib::File *file, const Picture &picture);

// Removes every embedded picture. False when pictures remain afterwards.
bool removePictures(TagLib::File *file);

// Writes data to path through a temporary sibling file that replaces the
// target only once complete. Returns an error text, empty on success.
std::string writeFileSafely(const std::string &path, const std::string &data);

} // namespace tags::helper
