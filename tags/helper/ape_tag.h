#pragma once

// An MP3's APEv2 tag beside its ID3v2 and ID3v1 tags: TagLib writes a
// property change into the ID3v2 (and ID3v1) tag only, so that the APEv2
// tag, which other players read first, would keep the old value. Here the
// change goes into the APEv2 tag too, item by item: the items of the keys
// the user did not change stay as they are.

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace TagLib {
class File;
class PropertyMap;
class String;
class StringList;
namespace APE { class Tag; }
} // namespace TagLib

namespace tags::helper {

// The APEv2 tag an MP3 holds on disk, that a save writes; null when it has
// none (or the file is of another kind).
TagLib::APE::Tag *heldApeTag(TagLib::File *file);

// Sets the property key of the tag to values (none: removes it): the text
// item that holds the key (its name as the tagger wrote it, as "Year" holds
// DATE) takes the values, a tag without one gets a new item; every other
// item stays. False, with nothing changed, when an APEv2 item cannot be
// named by the key.
bool setApeProperty(TagLib::APE::Tag *tag, const TagLib::String &key, const TagLib::StringList &values);

// The tag as a save writes it (items in their order of rendering), to tell
// whether it was changed.
std::string renderedApeTag(TagLib::APE::Tag *tag);

// How the APEv2 tag of a saved MP3 differs from what the save meant:
// for each item of opened (the tag as the file was read) that belongs to
// no property in changed ("PICTURE": the cover items), saved must hold it
// byte for byte; each property in changed must read back from saved as
// expected (the properties of the tag in memory after the change) holds
// it. Each difference
// named for the user, with the values; none when they agree.
std::vector<std::string> apeDifference(TagLib::APE::Tag *opened, const TagLib::PropertyMap &expected,
                                       TagLib::APE::Tag *saved, const std::set<std::string> &changed);

} // namespace tags::helper
