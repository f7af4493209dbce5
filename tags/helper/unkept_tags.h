#pragma once

// What a tag save could lose or damage without TagLib noticing: tags in the
// file that TagLib's parsers skip (so neither the user nor the save's
// read-back sees them, and the save writes the tag without them), ID3v1
// values the save would overwrite, audio of a WAV or AIFF file whose end is
// not recorded, and the difference between the tags a save meant to write
// and those it wrote. Each look is the helper's own reading of the bytes.

#include "tags/helper/audio_content.h"

#include <set>
#include <string>
#include <vector>

namespace TagLib { class PropertyMap; }

namespace tags::helper {

// Why a save of the open file fd (of that container) would lose tags that
// TagLib does not read; empty when TagLib reads all of them. Looked at:
// - an ID3v2 tag (at the start of the file, or in a WAV or AIFF chunk)
//   holding bytes that are not padding after the last frame TagLib reads
//   (it stops at the first empty or damaged frame);
// - a FLAC file's metadata: a Vorbis comment block whose lengths do not add
//   up to the block, comments that are not "KEY=value", a second Vorbis
//   comment block, a picture block that does not parse, or blocks that do
//   not end where the audio begins.
// (An Ogg stream's comment header: unreadOggComment.)
std::string unreadTags(int fd, Container container);

// Why an Ogg Vorbis or Opus stream's comment header (its second packet)
// holds comments that TagLib does not read (lengths that do not add up, so
// that it reads none or only some of them); empty when it reads them all or
// the packet is of another codec.
std::string unreadOggComment(const std::string &packet);

// Why the audio of a WAV or AIFF file has no known end (a save would put its
// tag chunk where readers take it for audio, or wrap the file's size);
// empty when it has one or the file is of another container.
std::string unknownAudioLength(int fd, Container container);

// The property keys (TITLE, ARTIST, ALBUM, DATE, COMMENT, TRACKNUMBER,
// GENRE) of the fields of the ID3v1 tag at the end of original that hold a
// value which the ID3v1 tag at the end of saved lacks or holds otherwise,
// leaving out the keys in changed (those the user set or removed).
std::vector<std::string> lostId3v1Fields(int original, int saved, const std::set<std::string> &changed);

// How the tags read back from a saved file differ from those the save meant
// to write.
struct TagDifference {
    // ID3v2 frames that ID3v2.4 has no place for (TSIZ, TRDA, RVAD, EQUA,
    // TIME, TDAT and their ID3v2.2 forms): dropped when TagLib writes the
    // tag as ID3v2.4, as other taggers do; no value a user sees.
    std::vector<std::string> droppedFrames;
    // Anything else: property keys whose values differ, and other frames or
    // items gone or come.
    std::vector<std::string> changed;
};
TagDifference compareTags(const TagLib::PropertyMap &expected, const TagLib::PropertyMap &saved);

// The ID3v2 tag of those bytes (its 10-byte header, then as many bytes as
// its header announces, or fewer when the file ends): why TagLib reads only
// a part of it, empty when it reads all of its frames. Exposed for tests.
std::string unreadId3v2Frames(const std::string &tag);

} // namespace tags::helper
