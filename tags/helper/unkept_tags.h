#pragma once

// What a tag save could lose or damage without TagLib noticing: tags in the
// file that TagLib's parsers skip (so neither the user nor the save's
// read-back sees them, and the save writes the tag without them), ID3v1
// values the save would overwrite, audio of a WAV or AIFF file whose end is
// not recorded, and the difference between the tags a save meant to write
// and those it wrote. Each look is the helper's own reading of the bytes.

#include "tags/helper/asf_attributes.h"
#include "tags/helper/audio_content.h"
#include "tags/helper/id3v1_tag.h"
#include "tags/helper/id3v2_frames.h"
#include "tags/helper/riff_chunks.h"
#include "tags/helper/xiph_comments.h"

#include <set>
#include <string>
#include <vector>

#include <taglib/asftag.h>
#include <taglib/flacpicture.h>
#include <taglib/infotag.h>

#include <optional>

namespace TagLib {
class File;
class PropertyMap;
namespace ID3v2 {
class Frame;
class Tag;
} // namespace ID3v2
namespace FLAC { class Picture; }
namespace Ogg { class XiphComment; }
} // namespace TagLib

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

// (An Ogg file of several logical streams, multiplexed or chained, also
// counts: TagLib reads one, and its save writes into another's pages. More
// than one ID3v2 tag at the start of a file, ID3v2 chunk or INFO list of a
// WAV file: TagLib reads the first, and its save keeps only that one.)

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

// Sets the tags of file to properties (the whole map it is to show, after
// shown, the map it shows now) as TagLib::File::setProperties does, but
// - the ID3v2 frames that hold none of the keys the change touches stay as
//   they are (TagLib would delete and write anew every frame whose own
//   properties differ from the map's: credits of roles it has no key for,
//   comments in several languages, frames of one key of several values);
// - a WAV file's INFO list: TagLib writes the map it shows (the ID3v2 tag's)
// into INFO too, so that INFO's own values which the ID3v2 tag lacks or
// holds otherwise are overwritten or dropped, and a date with more than a
// year is cut to its year. Here INFO keeps its fields as they are and takes
// only those the change from shown to properties touches, as TagLib maps
// keys to INFO fields. Returns what the file did not take.
TagLib::PropertyMap setProperties(TagLib::File *file, const TagLib::PropertyMap &shown,
                                  const TagLib::PropertyMap &properties);

// The items of the property maps (frames, atoms or attributes that the maps
// leave aside, by name) that opened held and saved lacks, leaving out
// pictures when "PICTURE" is in changed and the ID3v2 frames that ID3v2.4 has
// no place for.
std::vector<std::string> lostItems(const TagLib::PropertyMap &opened, const TagLib::PropertyMap &saved,
                                   const std::set<std::string> &changed);

// TagLib shows a WAV file's INFO list while its ID3v2 tag is empty, and
// the ID3v2 tag alone once that holds anything: a picture put into the empty
// ID3v2 tag of a file that shows INFO values would hide them (from every
// reader built on TagLib, which reads the ID3v2 chunk the save writes). Called
// after such a change with shown, the properties shown before it: the ID3v2
// tag takes them, so that what the file shows stays the same (INFO stays as
// it is). So does an MP3 whose ID3v2 tag was empty, that showed its APEv2
// or ID3v1 tag (which stay as they are); ID3v1 values of keys the ID3v2
// tag then lacks are shown beside them, as every read shows them. False
// when the file does not show them after all.
bool keepShownProperties(TagLib::File *file, const TagLib::PropertyMap &shown);

// The property keys of before, but for those in changed, that after lacks or
// holds other values of (what the maps leave aside, pictures and frames
// without a key, is not compared).
std::vector<std::string> lostProperties(const TagLib::PropertyMap &before, const TagLib::PropertyMap &after,
                                         const std::set<std::string> &changed);

} // namespace tags::helper
