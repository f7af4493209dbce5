#pragma once

// An MP3's ID3v1 tag in a save: TagLib does not write it; the helper writes
// the fields of the edited keys into it and keeps the others byte for byte.

#include <set>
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

// The fields of the ID3v1 tag at the end of original that hold a value
// which the ID3v1 tag at the end of saved lacks or holds otherwise, leaving
// out the keys in changed (those the user set or removed): each named by
// its property key (TITLE, ARTIST, ALBUM, DATE, COMMENT, TRACKNUMBER,
// GENRE) with its value and the one the saved tag holds, as
// ALBUM "Old" (a save would write "New").
std::vector<std::string> lostId3v1Fields(int original, int saved, const std::set<std::string> &changed);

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

} // namespace tags::helper
