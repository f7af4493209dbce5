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

// Why an Ogg Vorbis or Opus stream's comment header (its second packet)
// holds comments that TagLib does not read (lengths that do not add up, so
// that it reads none or only some of them); empty when it reads them all or
// the packet is of another codec.
std::string unreadOggComment(const std::string &packet);

// Why the audio of a WAV or AIFF file has no known end (a save would put its
// tag chunk where readers take it for audio, or wrap the file's size);
// empty when it has one or the file is of another container.
std::string unknownAudioLength(int fd, Container container);

// The fields of the ID3v1 tag at the end of original that hold a value
// which the ID3v1 tag at the end of saved lacks or holds otherwise, leaving
// out the keys in changed (those the user set or removed): each named by
// its property key (TITLE, ARTIST, ALBUM, DATE, COMMENT, TRACKNUMBER,
// GENRE) with its value and the one the saved tag holds, as
// ALBUM "Old" (a save would write "New").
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

// The ID3v2 tag that the file shows and its property changes write
// (MP3, WAV, AIFF); null for other files or when it has none.
TagLib::ID3v2::Tag *shownId3v2Tag(TagLib::File *file);

// What every read of a file shows of it, as other readers show it, before
// anything is written: an ID3v2.2 date of TYE with TDA (day and month) and
// TIM (time) is one date, as TagLib already merges ID3v2.3's TYER, TDAT and
// TIME; a value of an MP3's ID3v1 tag whose key the ID3v2 tag lacks is
// shown (and a save keeps it in both tags).
void mergeSplitValues(TagLib::File *file);

// The ID3v2 frames of opened, the file as it was read (and merged as
// above), that saved lacks or holds with other content, leaving out the
// frames of the properties in changed ("PICTURE" for the pictures), those
// that ID3v2.4 has no place for and those flagged to be dropped when the tag
// is altered; each named by its identifier and its language, description or
// owner.
std::vector<std::string> lostId3v2Frames(TagLib::File *opened, TagLib::File *saved,
                                         const std::set<std::string> &changed);

// The items of the property maps (frames, atoms or attributes that the maps
// leave aside, by name) that opened held and saved lacks, leaving out
// pictures when "PICTURE" is in changed and the ID3v2 frames that ID3v2.4 has
// no place for.
std::vector<std::string> lostItems(const TagLib::PropertyMap &opened, const TagLib::PropertyMap &saved,
                                   const std::set<std::string> &changed);

// Frames of an ID3v2.4 tag that TagLib reads otherwise than they are (a
// TXXX frame of an empty description, whose value it takes for the
// description) would be written as TagLib read them. While a save writes
// the tag, those of them that hold none of the properties in changed are
// written as they were read from the file, byte for byte.
class HeldFrames
{
public:
    // held: the bytes of the tag as the file holds it (header included).
    HeldFrames(TagLib::ID3v2::Tag *tag, const std::string &held, const std::set<std::string> &changed);
    // Puts TagLib's frames back.
    ~HeldFrames();
    HeldFrames(const HeldFrames &) = delete;
    HeldFrames &operator=(const HeldFrames &) = delete;

private:
    TagLib::ID3v2::Tag *m_tag;
    // TagLib's frame and the frame of its bytes in its place.
    std::vector<std::pair<TagLib::ID3v2::Frame *, TagLib::ID3v2::Frame *>> m_replaced;
};

// An Ogg file's legacy COVERART comments (base64 pictures, beside a
// COVERARTMIME comment) are read by TagLib as pictures of MIME type "image/"
// and type Other, and would be written as METADATA_BLOCK_PICTURE comments.
// While a save writes the comment, unless the pictures changed, they are
// written as the COVERART comments they were.
class HeldCoverArt
{
public:
    HeldCoverArt(TagLib::File *file, const std::set<std::string> &changed);
    // Puts TagLib's pictures back.
    ~HeldCoverArt();
    HeldCoverArt(const HeldCoverArt &) = delete;
    HeldCoverArt &operator=(const HeldCoverArt &) = delete;

private:
    TagLib::Ogg::XiphComment *m_comment = nullptr;
    std::vector<TagLib::FLAC::Picture *> m_pictures;
};

// TagLib writes the first value of a WMA attribute of several values into
// the extended content description object and the others into the metadata
// library object, and reads the objects in the order of the file: where the
// header extension (which holds the library) comes first, every save would
// move the first value to the end (a genre, a composer, the cover among
// several pictures). While a save writes the file (fd, as it was read), the
// values of such an attribute are put in the order that reads back as they
// are shown.
class HeldAttributeOrder
{
public:
    HeldAttributeOrder(TagLib::File *file, int fd);
    // Puts the values back in their order.
    ~HeldAttributeOrder();
    HeldAttributeOrder(const HeldAttributeOrder &) = delete;
    HeldAttributeOrder &operator=(const HeldAttributeOrder &) = delete;

private:
    TagLib::ASF::Tag *m_tag = nullptr;
    std::vector<std::pair<TagLib::String, TagLib::ASF::AttributeList>> m_held;
};

// Whether a picture of a Xiph comment is one TagLib made of a legacy
// COVERART comment.
inline bool legacyCoverArt(const TagLib::FLAC::Picture *picture)
{
    return picture->mimeType() == "image/" && picture->type() == TagLib::FLAC::Picture::Other
        && picture->description().isEmpty();
}

// The ID3v2 tag at the start of the file, header included; empty when there
// is none.
std::string leadingId3v2Tag(int fd);

// The ID3v1 tag at the end of the file (its 128 bytes), empty when it has
// none.
std::string id3v1Tag(int fd);

// The ID3v1 tag a save writes in place of held (an ID3v1 tag of 128 bytes):
// the fields of the properties in changed take their values in properties
// as other taggers write them (the first of several values, "?" for each
// letter Latin-1 cannot hold, cut to the field; the year of a date; the
// number of a track; the genre's number in the ID3v1 list, else Other, or
// none; a field of a property removed emptied); every other field stays
// byte for byte as it was, whatever it holds (values cut, transliterated or
// mapped by the tagger that wrote it).
std::string updatedId3v1Tag(const std::string &held, const TagLib::PropertyMap &properties,
                            const std::set<std::string> &changed);

// Why a save of the WMA file (open as fd) would change values it holds
// whatever the changes: attributes of several values that no order of
// writing brings back in the order they are read (see HeldAttributeOrder:
// values of several kinds that TagLib puts into objects read in another
// order); empty when there are none.
std::string reorderedAttributes(TagLib::File *file, int fd);

// A WAV file's INFO fields as they are held; none for other files.
std::optional<TagLib::RIFF::Info::FieldListMap> infoList(TagLib::File *file);
// Puts a WAV file's INFO fields back to those of infoList().
void setInfoList(TagLib::File *file, const TagLib::RIFF::Info::FieldListMap &fields);
// The INFO fields (their identifiers, unprintable bytes escaped) whose
// texts, as written to the file, differ between the two lists.
std::vector<std::string> infoDifference(const TagLib::RIFF::Info::FieldListMap &expected,
                                        const TagLib::RIFF::Info::FieldListMap &saved);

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

// The ID3v2 tag of those bytes (its 10-byte header, then as many bytes as
// its header announces, or fewer when the file ends): why TagLib reads only
// a part of it, empty when it reads all of its frames. Exposed for tests.
std::string unreadId3v2Frames(const std::string &tag);

} // namespace tags::helper
