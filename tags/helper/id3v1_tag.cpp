#include "tags/helper/id3v1_tag.h"

#include "tags/helper/byte_reading.h"
#include "tags/helper/tag_text.h"

#include <taglib/id3v1genres.h>
#include <taglib/tpropertymap.h>

#include <algorithm>
#include <array>
#include <optional>

namespace tags::helper {
namespace {

using namespace bytes;

// The ID3v1 tag at the end of fd: its fields by property key, empty texts
// for the empty ones; none when the file has no such tag.
constexpr std::array<const char *, 7> kId3v1Keys{"TITLE", "ARTIST", "ALBUM", "DATE", "COMMENT", "TRACKNUMBER", "GENRE"};

std::optional<std::array<std::string, 7>> id3v1Fields(const Bytes &tag);

// The ID3v1 tag at the end of fd.
std::optional<std::array<std::string, 7>> id3v1Fields(int fd)
{
    const std::uint64_t size = sizeOf(fd);
    if (size < 128)
        return std::nullopt;
    return id3v1Fields(readAt(fd, size - 128, 128));
}

std::optional<std::array<std::string, 7>> id3v1Fields(const Bytes &tag)
{
    if (tag.size() != 128 || tag.compare(0, 3, "TAG") != 0)
        return std::nullopt;
    // A text field ends at its first zero; blanks at its end are filling.
    const auto text = [&tag](std::size_t at, std::size_t length) {
        std::string field = tag.substr(at, length);
        field.resize(std::min(field.size(), field.find('\0')));
        const auto end = field.find_last_not_of(' ');
        field.resize(end == std::string::npos ? 0 : end + 1);
        return field;
    };
    // ID3v1.1: a zero before the last byte of the comment makes that byte
    // the track number.
    const bool withTrack = tag[125] == 0 && tag[126] != 0;
    const std::uint32_t genre = byteAt(tag, 127);
    return std::array<std::string, 7>{
        text(3, 30),
        text(33, 30),
        text(63, 30),
        text(93, 4),
        text(97, withTrack ? 28 : 30),
        withTrack ? std::to_string(byteAt(tag, 126)) : std::string(),
        genre == 255 ? std::string() : std::to_string(genre),
    };
}

} // namespace

std::string id3v1Tag(int fd)
{
    const std::uint64_t size = sizeOf(fd);
    if (size < 128)
        return {};
    Bytes tag = readAt(fd, size - 128, 128);
    return tag.size() == 128 && tag.compare(0, 3, "TAG") == 0 ? tag : Bytes();
}

std::string updatedId3v1Tag(const std::string &held, const TagLib::PropertyMap &properties,
                            const std::set<std::string> &changed)
{
    if (held.size() != 128 || held.compare(0, 3, "TAG") != 0)
        return held;
    std::string tag = held;
    // The first value of the property, empty when it has none.
    const auto valueOf = [&properties](const char *key) {
        const auto found = properties.find(key);
        return found == properties.end() || found->second.isEmpty() ? TagLib::String() : found->second.front();
    };
    // Latin-1, "?" for each letter it cannot hold (a pair of UTF-16
    // surrogates is one letter), cut to length and filled with zeros.
    const auto latin1 = [](const TagLib::String &text, std::size_t length) {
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
            if (out.size() == length)
                break;
            out += code < 256 ? char(code) : '?';
        }
        out.resize(length, '\0');
        return out;
    };
    const auto changes = [&changed](const char *key) { return changed.count(key) > 0; };
    const auto put = [&tag](std::size_t at, const std::string &field) { tag.replace(at, field.size(), field); };
    if (changes("TITLE"))
        put(3, latin1(valueOf("TITLE"), 30));
    if (changes("ARTIST"))
        put(33, latin1(valueOf("ARTIST"), 30));
    if (changes("ALBUM"))
        put(63, latin1(valueOf("ALBUM"), 30));
    if (changes("DATE"))
        put(93, latin1(valueOf("DATE").substr(0, 4), 4));
    // ID3v1.1: a zero before the comment's last byte makes that byte the
    // track number. A comment that fills those bytes keeps them: no track.
    if (changes("TRACKNUMBER") && tag[125] == 0) {
        const std::string text = utf8(valueOf("TRACKNUMBER"));
        unsigned number = 0;
        for (std::size_t i = 0; i < text.size() && text[i] >= '0' && text[i] <= '9' && number < 256; ++i)
            number = number * 10 + unsigned(text[i] - '0');
        tag[126] = char(number > 0 && number < 256 ? number : 0);
    }
    if (changes("COMMENT")) {
        const bool withTrack = tag[125] == 0 && tag[126] != 0;
        put(97, latin1(valueOf("COMMENT"), withTrack ? 28 : 30));
    }
    if (changes("GENRE")) {
        const TagLib::String genre = valueOf("GENRE");
        const int index = genre.isEmpty() ? 255 : TagLib::ID3v1::genreIndex(genre);
        // A genre the list lacks is "Other" (12), as taggers write it.
        tag[127] = char(genre.isEmpty() ? 255 : index >= 0 && index < 255 ? index : 12);
    }
    return tag;
}

std::vector<std::string> lostId3v1Fields(int original, int saved, const std::set<std::string> &changed)
{
    const auto before = id3v1Fields(original);
    if (!before)
        return {};
    const auto after = id3v1Fields(saved).value_or(std::array<std::string, 7>{});
    // A field as the user reads it: Latin-1 text, the genre by its name.
    const auto shown = [](std::size_t i, const std::string &field) {
        std::string text;
        if (field.empty()) {
            text = "nothing";
        } else if (i == 6 && TagLib::ID3v1::genre(std::stoi(field)).isEmpty()) {
            text = "genre number ";
            text += field;
        } else {
            text = '"';
            text += i == 6 ? utf8(TagLib::ID3v1::genre(std::stoi(field)))
                           : utf8(TagLib::String(field, TagLib::String::Latin1));
            text += '"';
        }
        return text;
    };
    std::vector<std::string> lost;
    for (std::size_t i = 0; i < kId3v1Keys.size(); ++i) {
        if (!(*before)[i].empty() && (*before)[i] != after[i] && changed.count(kId3v1Keys[i]) == 0)
            lost.push_back(std::string(kId3v1Keys[i]) + " " + shown(i, (*before)[i]) + " (a save would write "
                           + shown(i, after[i]) + ")");
    }
    return lost;
}

} // namespace tags::helper
