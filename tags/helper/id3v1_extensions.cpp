/*
 * Finds the block that extends an ID3v1 tag and rewrites the title, artist and album in it.
 * id3v1Extension looks in front of the tag at the end of the file, through a read function the
 * caller supplies, and returns the block with its offset. updatedId3v1Extension takes those bytes
 * and returns the block to store, which keeps its size for TAG+ but may grow or shrink for
 * Lyrics3v2. Neither function writes to a file.
 */
#include "tags/helper/id3v1_extensions.h"

#include <taglib/tpropertymap.h>

#include <cstdio>
#include <utility>
#include <vector>

namespace tags::helper {
namespace {

// Latin-1 of text, "?" for each letter it cannot hold (a pair of UTF-16
// surrogates is one letter).
std::string latin1Letters(const TagLib::String &text)
{
    // One byte for each letter, so callers can cut the result by length: the pair D83D DE00 gives
    // a single "?", and a low surrogate without its partner gives one of its own.
    std::string out;
    bool afterHighSurrogate = false;
    for (const wchar_t c : text) {
        const auto code = static_cast<std::uint32_t>(c);
        const bool low = code >= 0xDC00 && code <= 0xDFFF;
        if (low && afterHighSurrogate) {
            afterHighSurrogate = false;
            continue;
        }
        afterHighSurrogate = code >= 0xD800 && code <= 0xDBFF;
        out += code < 256 ? char(code) : '?';
    }
    return out;
}

// Empty both when the key is missing and when its list is empty, so a removed property clears its
// field.
TagLib::String firstValue(const TagLib::PropertyMap &properties, const char *key)
{
    const auto found = properties.find(key);
    return found == properties.end() || found->second.isEmpty() ? TagLib::String() : found->second.front();
}

// The value is meaningful only when this returns true, as a failure midway leaves the digits read
// so far. "00042" gives 42.
bool digitsAt(const std::string &bytes, std::size_t at, std::size_t count, std::uint64_t &value)
{
    if (at + count > bytes.size())
        return false;
    value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = bytes[at + i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + std::uint64_t(c - '0');
    }
    return true;
}

// count is a minimum width: 42 with 5 gives "00042", while a longer number is not cut.
std::string zeroPadded(std::uint64_t value, int count)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*llu", count, static_cast<unsigned long long>(value));
    return text;
}

constexpr std::size_t kTagPlusSize = 227;

// A Lyrics3v2 block ending at end, through read.
std::optional<Id3v1Extension> lyrics3v2Before(std::uint64_t end,
                                              const std::function<std::string(std::uint64_t, std::size_t)> &read)
{
    // The smallest block is the 15-byte trailer plus the 11 letters of LYRICSBEGIN.
    if (end < 15 + 11)
        return std::nullopt;
    const std::string trailer = read(end - 15, 15);
    std::uint64_t size = 0;
    if (trailer.size() != 15 || trailer.compare(6, 9, "LYRICS200") != 0 || !digitsAt(trailer, 0, 6, size)
        || size + 15 > end || size < 11)
        return std::nullopt;
    // The size leaves out the trailer, but the bytes returned include it: with end at 10000 and a
    // size of 200, the block starts at 9785 and is 215 bytes long.
    const std::uint64_t offset = end - 15 - size;
    std::string bytes = read(offset, std::size_t(size + 15));
    if (bytes.size() != size + 15 || bytes.compare(0, 11, "LYRICSBEGIN") != 0)
        return std::nullopt;
    return Id3v1Extension{offset, std::move(bytes)};
}

} // namespace

// Without an ID3v1 tag there is nothing to extend, so other blocks are not looked for. A TAG+
// block wins over a Lyrics3v2 one, which is then not searched for.
std::optional<Id3v1Extension> id3v1Extension(std::uint64_t size,
                                             const std::function<std::string(std::uint64_t, std::size_t)> &read)
{
    if (size < 128 || read(size - 128, 3) != "TAG")
        return std::nullopt;
    const std::uint64_t end = size - 128;
    if (end >= kTagPlusSize && read(end - kTagPlusSize, 4) == "TAG+")
        return Id3v1Extension{end - kTagPlusSize, read(end - kTagPlusSize, kTagPlusSize)};
    if (auto lyrics = lyrics3v2Before(end, read))
        return lyrics;
    // An APEv2 tag between the Lyrics3v2 block and the ID3v1 tag.
    if (end >= 32) {
        const std::string footer = read(end - 32, 32);
        if (footer.size() == 32 && footer.compare(0, 8, "APETAGEX") == 0) {
            // Each byte is widened without a sign first, or one of 0x80 and above would spill ones
            // into the higher bits.
            const auto le32 = [&footer](std::size_t at) {
                return std::uint32_t(std::uint8_t(footer[at])) | std::uint32_t(std::uint8_t(footer[at + 1])) << 8
                    | std::uint32_t(std::uint8_t(footer[at + 2])) << 16 | std::uint32_t(std::uint8_t(footer[at + 3])) << 24;
            };
            const std::uint64_t apeSize = le32(12) + ((le32(20) & 0x80000000u) ? 32 : 0);
            if (apeSize <= end)
                return lyrics3v2Before(end - apeSize, read);
        }
    }
    return std::nullopt;
}

std::string updatedId3v1Extension(const std::string &held, const TagLib::PropertyMap &properties,
                                  const std::set<std::string> &changed)
{
    // The order is also that of the 60-byte fields in a TAG+ block, which start at 4, 64 and 124.
    static constexpr std::pair<const char *, const char *> kFields[] = {
        {"TITLE", "ETT"}, {"ARTIST", "EAR"}, {"ALBUM", "EAL"}};
    if (held.size() == kTagPlusSize && held.compare(0, 4, "TAG+") == 0) {
        std::string block = held;
        for (std::size_t i = 0; i < 3; ++i) {
            if (!changed.count(kFields[i].first))
                continue;
            std::string rest = latin1Letters(firstValue(properties, kFields[i].first));
            // The ID3v1 tag has room for the first 30 letters, so this field carries on with
            // letters 31 to 90. The test is needed because substr throws when it starts beyond the
            // end of the text.
            rest = rest.size() > 30 ? rest.substr(30, 60) : std::string();
            // Zeros fill the field to its full 60 bytes, so the fields after it stay where they
            // are.
            rest.resize(60, '\0');
            block.replace(4 + 60 * i, 60, rest);
        }
        return block;
    }
    // LYRICSBEGIN, fields of a three-letter name, a five-digit size and the
    // text; then the six-digit size of all that, and LYRICS200.
    if (held.size() < 26 || held.compare(0, 11, "LYRICSBEGIN") != 0)
        return held;
    std::vector<std::pair<std::string, std::string>> fields;
    const std::size_t end = held.size() - 15;
    std::size_t at = 11;
    // The fields have to fill the space up to the trailer exactly; a wrong length anywhere leaves
    // the whole block unchanged.
    while (at < end) {
        std::uint64_t length = 0;
        if (at + 8 > end || !digitsAt(held, at + 3, 5, length) || at + 8 + length > end)
            return held; // not a block as the format has it: left as it is
        fields.emplace_back(held.substr(at, 3), held.substr(at + 8, std::size_t(length)));
        at += 8 + std::size_t(length);
    }
    bool touched = false;
    for (const auto &[key, name] : kFields) {
        if (!changed.count(key))
            continue;
        std::string value = latin1Letters(firstValue(properties, key)).substr(0, 250);
        // Updates every field of that name, and drops it when the new value is empty. A field the
        // block does not have is not added.
        for (auto it = fields.begin(); it != fields.end();) {
            if (it->first != name) {
                ++it;
                continue;
            }
            touched = true;
            if (value.empty()) {
                it = fields.erase(it);
            } else {
                it->second = value;
                ++it;
            }
        }
    }
    if (!touched)
        return held;
    std::string body = "LYRICSBEGIN";
    for (const auto &[name, text] : fields)
        body += name + zeroPadded(text.size(), 5) + text;
    // The size is taken before the digits are appended, so it counts the marker and the fields
    // alone: one field with 5 letters gives 11 + 3 + 5 + 5 = 24, written as "000024".
    return body + zeroPadded(body.size(), 6) + "LYRICS200";
}

} // namespace tags::helper
