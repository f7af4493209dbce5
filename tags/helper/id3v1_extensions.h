#pragma once

// The blocks some taggers put before an MP3's ID3v1 tag to hold what its
// 30-byte fields cut: a Lyrics3v2 block (its ETT, EAR and EAL fields: the
// whole title, artist and album) and an extended "TAG+" block (the 60
// letters of the title, artist and album after the ID3v1 field's 30).
// TagLib keeps them as they are; a save that changes one of those keys
// writes it into them too, so that readers of the blocks read the new value.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>

namespace TagLib { class PropertyMap; }

namespace tags::helper {

struct Id3v1Extension {
    // Where the block begins in the file, and its bytes.
    std::uint64_t offset = 0;
    std::string bytes;
};

// The Lyrics3v2 or "TAG+" block of a file of size bytes that ends with an
// ID3v1 tag, read through read (up to n bytes at offset): directly before
// the ID3v1 tag, or a Lyrics3v2 block before an APEv2 tag there; none when
// there is none.
std::optional<Id3v1Extension> id3v1Extension(std::uint64_t size,
                                             const std::function<std::string(std::uint64_t, std::size_t)> &read);

// The block with the fields of the keys in changed (TITLE, ARTIST, ALBUM)
// that it holds set from properties as the ID3v1 tag beside it is (Latin-1,
// "?" for what it cannot hold): a Lyrics3v2 field the whole value (up to
// 250 letters; removed with the value), a "TAG+" field the letters after
// the 30 that the ID3v1 field holds (up to 60). Every other byte as held.
std::string updatedId3v1Extension(const std::string &held, const TagLib::PropertyMap &properties,
                                  const std::set<std::string> &changed);

} // namespace tags::helper
