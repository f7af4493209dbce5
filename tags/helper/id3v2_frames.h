#pragma once

// An ID3v2 tag's part in a save (at the start of an MP3, or in a WAV or
// AIFF chunk): frames TagLib does not read, frames a save would lose or
// write otherwise, and values split over several frames.

#include <set>
#include <string>
#include <utility>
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

// How many ID3v2 tags follow one another at the start of the file.
std::size_t leadingId3v2Tags(int fd);

// Whether the frame is one that ID3v2.4 has no place for (TSIZ, TRDA, RVAD,
// EQUA, TIME, TDAT and their ID3v2.2 forms, CRM): TagLib drops it when it
// writes the tag.
bool obsoleteFrame(const std::string &id);

// The property keys a frame shows.
std::vector<std::string> keysOf(const TagLib::ID3v2::Frame *frame);

// Whether the frame holds one of the keys, TagLib's one credits frame
// (TIPL) or musicians' credits frame (TMCL) counting as holding every key of
// its kind when it shows any: TagLib writes each as one frame of all of them.
bool holdsAny(const TagLib::ID3v2::Frame *frame, const std::set<std::string> &keys);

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

// The ID3v2 tag at the start of the file, header included; empty when there
// is none.
std::string leadingId3v2Tag(int fd);

// The ID3v2 tag of those bytes (its 10-byte header, then as many bytes as
// its header announces, or fewer when the file ends): why TagLib reads only
// a part of it, empty when it reads all of its frames. Exposed for tests.
std::string unreadId3v2Frames(const std::string &tag);

} // namespace tags::helper
