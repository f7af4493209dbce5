#include "tags/helper/unkept_tags.h"

#include "tags/helper/byte_reading.h"

#include <taglib/aifffile.h>
#include <taglib/asffile.h>
#include <taglib/commentsframe.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v1genres.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/mpegfile.h>
#include <taglib/oggfile.h>
#include <taglib/xiphcomment.h>
#include <taglib/popularimeterframe.h>
#include <taglib/privateframe.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tpropertymap.h>
#include <taglib/uniquefileidentifierframe.h>
#include <taglib/unknownframe.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/urllinkframe.h>
#include <taglib/wavfile.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <iterator>
#include <map>
#include <optional>

namespace tags::helper {
namespace {

using namespace bytes;

std::string utf8(const TagLib::String &text) { return text.to8Bit(true); }

bool allZero(const Bytes &data, std::size_t from, std::size_t to)
{
    return std::all_of(data.begin() + long(from), data.begin() + long(to), [](char c) { return c == 0; });
}

// An ID3v2 frame identifier as TagLib takes one: upper-case letters and
// digits only.
bool validFrameId(const Bytes &data, std::size_t at, std::size_t length)
{
    if (at > data.size() || data.size() - at < length)
        return false;
    return std::all_of(data.begin() + long(at), data.begin() + long(at + length),
                       [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

// A frame identifier for a message: the four (or three) characters when
// they are letters and digits.
std::string frameName(const Bytes &data, std::size_t at, std::size_t length)
{
    return validFrameId(data, at, length) ? data.substr(at, length) : std::string();
}

// An ID3v2.4 size: syncsafe, or a plain integer where a writer put one.
std::uint32_t id3v24Size(const Bytes &data, std::size_t at)
{
    for (std::size_t i = 0; i < 4; ++i) {
        if (byteAt(data, at + i) & 0x80)
            return be32(data, at);
    }
    return syncsafe32(data, at);
}

// Undoes ID3v2 unsynchronisation (0xFF 0x00 stands for 0xFF).
Bytes resynchronised(const Bytes &data)
{
    Bytes out;
    out.reserve(data.size());
    for (std::size_t i = 0; i < data.size(); ++i) {
        out.push_back(data[i]);
        if (byteAt(data, i) == 0xFF && i + 1 < data.size() && data[i + 1] == 0)
            ++i;
    }
    return out;
}

std::string countText(std::size_t n, const char *one, const char *many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A chunk identifier (or other bytes from the file) for a message: printable
// ASCII as it is, any other byte (and the backslash) as \xNN.
std::string printable(const Bytes &name)
{
    std::string text;
    for (char c : name) {
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            text += c;
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", unsigned(std::uint8_t(c)));
            text += escaped;
        }
    }
    return text;
}

// A name from the tags (UTF-8) for a message: control bytes (a zero that
// runs a value into a name) as \xNN, the rest as it is.
std::string readable(const std::string &name)
{
    std::string text;
    for (char c : name) {
        const auto byte = std::uint8_t(c);
        if (byte < 0x20 || byte == 0x7f) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", unsigned(byte));
            text += escaped;
        } else {
            text += c;
        }
    }
    return text;
}

// Why the Vorbis comment block's content is not read whole; empty when it
// is. After the comments: zeros only, or (allowedTrailer) a byte whose lowest
// bit is clear (Opus: data editors need not keep), or the framing byte of an
// Ogg Vorbis comment header then zeros (framingByte).
std::string vorbisCommentUnread(const Bytes &block, bool framingByte = false, bool allowedTrailer = false)
{
    const std::size_t size = block.size();
    if (size < 8)
        return "its Vorbis comment block is too short to hold its own lengths";
    const std::uint32_t vendor = le32(block, 0);
    std::size_t at = 4;
    if (vendor > size - at || size - at - vendor < 4)
        return "its Vorbis comment block declares a vendor text longer than the block";
    at += vendor;
    const std::uint32_t count = le32(block, at);
    at += 4;
    std::size_t unusable = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (size - at < 4)
            return "its Vorbis comment block declares " + countText(count, "comment", "comments") + " but holds "
                + std::to_string(i);
        const std::uint32_t length = le32(block, at);
        at += 4;
        if (length > size - at)
            return "comment " + std::to_string(i + 1)
                + " of its Vorbis comment block declares a length longer than the rest of the block";
        const Bytes entry = block.substr(at, length);
        at += length;
        // "KEY=value", the key of printable ASCII without "=".
        const auto separator = entry.find('=');
        if (separator == Bytes::npos || separator == 0
            || !std::all_of(entry.begin(), entry.begin() + long(separator),
                            [](char c) { return c >= 0x20 && c <= 0x7d; }))
            ++unusable;
    }
    if (framingByte && at < size && (byteAt(block, at) & 1))
        ++at;
    if (allowedTrailer && at < size) {
        // Opus: data after the comments whose first byte has its lowest bit
        // set is to be kept by editors; a save would drop it.
        if (byteAt(block, at) & 1)
            return "its Opus comment header holds " + countText(size - at, "byte", "bytes")
                + " of data after its comments that the format says to keep, which a save would drop";
        at = size;
    }
    if (!allZero(block, at, size))
        return "its Vorbis comment block holds " + countText(size - at, "byte", "bytes")
            + " after its last comment (the block declares a length that does not fit its comments)";
    if (unusable > 0)
        return "its Vorbis comment block holds " + countText(unusable, "comment that is", "comments that are")
            + " not of the form KEY=value";
    return {};
}

std::string flacUnread(int fd)
{
    std::uint64_t at = afterLeadingId3(fd);
    if (readAt(fd, at, 4) != "fLaC")
        return {};
    at += 4;
    const std::uint64_t size = sizeOf(fd);
    bool comment = false;
    for (;;) {
        const Bytes header = readAt(fd, at, 4);
        if (header.size() < 4)
            return {};
        const std::uint32_t type = byteAt(header, 0) & 0x7f;
        const bool last = (byteAt(header, 0) & 0x80) != 0;
        const std::uint32_t length = be24(header, 1);
        if (length > size - at - 4)
            return {}; // TagLib does not open such a file
        if (type == 4) {
            if (comment)
                return "it holds a second Vorbis comment block, which is not read";
            comment = true;
            if (auto reason = vorbisCommentUnread(readAt(fd, at + 4, length)); !reason.empty())
                return reason;
        } else if (type == 6) {
            const Bytes block = readAt(fd, at + 4, length);
            TagLib::FLAC::Picture picture;
            if (!picture.parse(TagLib::ByteVector(block.data(), static_cast<unsigned int>(block.size()))))
                return "it holds a picture block that cannot be read";
        }
        at += 4 + length;
        if (last)
            break;
    }
    // The first audio frame begins with its sync code, 0xFFF8 or 0xFFF9.
    const Bytes sync = readAt(fd, at, 2);
    if (at < size && (sync.size() < 2 || byteAt(sync, 0) != 0xFF || (byteAt(sync, 1) & 0xFE) != 0xF8))
        return "its metadata blocks do not end where its audio begins (a block declares a wrong length)";
    return {};
}

// The top-level chunks of a WAV or AIFF file: (name, offset of the header,
// declared size) in order, as far as they lie in the file.
struct Chunk {
    std::string name;
    std::uint64_t at = 0;
    std::uint64_t size = 0;
};

std::optional<std::vector<Chunk>> riffChunks(int fd, Container container)
{
    const bool big = container == Container::Aiff;
    if (container == Container::Wav) {
        if (readAt(fd, 0, 4) != "RIFF" || readAt(fd, 8, 4) != "WAVE")
            return std::nullopt;
    } else if (container != Container::Aiff || readAt(fd, 0, 4) != "FORM") {
        return std::nullopt;
    }
    const std::uint64_t size = sizeOf(fd);
    std::vector<Chunk> chunks;
    std::uint64_t at = 12;
    while (at + 8 <= size) {
        const Bytes header = readAt(fd, at, 8);
        if (header.size() < 8)
            break;
        const std::uint64_t chunkSize = big ? be32(header, 4) : le32(header, 4);
        chunks.push_back({header.substr(0, 4), at, chunkSize});
        at += 8 + chunkSize + (chunkSize & 1);
    }
    return chunks;
}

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

bool obsoleteFrame(const std::string &id)
{
    // Removed by ID3v2.4 (and the v2.2 forms of the same frames; CRM left
    // with v2.3); TagLib drops them when it writes the tag.
    static const std::set<std::string> obsolete{"EQUA", "RVAD", "TIME", "TRDA", "TSIZ", "TDAT",
                                                "EQU",  "RVA",  "TIM",  "TSI",  "TDA",  "CRM"};
    return obsolete.count(id) > 0;
}

// How many ID3v2 tags follow one another at the start of the file.
std::size_t leadingId3v2Tags(int fd)
{
    std::size_t tags = 0;
    std::uint64_t at = 0;
    for (;;) {
        const Bytes header = readAt(fd, at, 10);
        if (header.size() < 10 || header.compare(0, 3, "ID3") != 0)
            return tags;
        ++tags;
        at += 10 + syncsafe32(header, 6) + ((byteAt(header, 5) & 0x10) ? 10 : 0);
    }
}

// Why a save of the Ogg file would write into another logical stream than
// the one TagLib reads: TagLib takes every page of the file for pages of
// its one stream (it finds the comment header by position, and renumbers
// the pages after it), so in a file of several streams, multiplexed or
// chained, it writes the comment over another stream's packets. Empty for
// a file of one stream.
std::string oggStreamsUnkept(int fd)
{
    const std::uint64_t size = sizeOf(fd);
    std::vector<std::uint32_t> serials;
    std::uint64_t at = 0;
    while (at < size) {
        const Bytes header = readAt(fd, at, 27);
        if (header.size() < 27 || header.compare(0, 4, "OggS") != 0)
            break;
        const std::uint32_t serial = le32(header, 14);
        if (std::find(serials.begin(), serials.end(), serial) == serials.end())
            serials.push_back(serial);
        const std::size_t segments = byteAt(header, 26);
        const Bytes table = readAt(fd, at + 27, segments);
        std::uint64_t payload = 0;
        for (char lacing : table)
            payload += std::uint8_t(lacing);
        at += 27 + segments + payload;
    }
    if (serials.size() < 2)
        return {};
    return "it holds " + std::to_string(serials.size())
        + " logical Ogg streams; only one of them is read, and a save would write the comment into the pages of "
          "another";
}

// What TagLib's frames tell only the tag: a frame's own properties, as
// the tag merges them, and whether its header flags it to be dropped when
// the tag is altered.
struct FrameAccess : TagLib::ID3v2::Frame {
    static TagLib::PropertyMap propertiesOf(const TagLib::ID3v2::Frame *frame)
    {
        return (frame->*(&FrameAccess::asProperties))();
    }
    static bool droppedOnAlteration(const TagLib::ID3v2::Frame *frame)
    {
        return (frame->*(&FrameAccess::header))()->tagAlterPreservation();
    }
};

// The property keys a frame shows.
std::vector<std::string> keysOf(const TagLib::ID3v2::Frame *frame)
{
    std::vector<std::string> keys;
    for (const auto &[key, values] : FrameAccess::propertiesOf(frame))
        keys.push_back(utf8(key));
    return keys;
}

// Whether the frame holds one of the keys, TagLib's one credits frame
// (TIPL) or musicians' credits frame (TMCL) counting as holding every key of
// its kind when it shows any: TagLib writes each as one frame of all of them.
bool holdsAny(const TagLib::ID3v2::Frame *frame, const std::set<std::string> &keys)
{
    const auto own = keysOf(frame);
    if (std::any_of(own.begin(), own.end(), [&](const std::string &k) { return keys.count(k) > 0; }))
        return true;
    if (own.empty())
        return false;
    const TagLib::ByteVector id = frame->frameID();
    if (id == "TIPL") {
        const auto &roles = TagLib::ID3v2::TextIdentificationFrame::involvedPeopleMap();
        return std::any_of(keys.begin(), keys.end(), [&](const std::string &k) {
            return std::any_of(roles.begin(), roles.end(),
                               [&](const auto &role) { return utf8(role.second) == k; });
        });
    }
    if (id == "TMCL")
        return std::any_of(keys.begin(), keys.end(), [](const std::string &k) { return k.rfind("PERFORMER:", 0) == 0; });
    return false;
}

// A frame for a message: its identifier and what tells it from others of
// that identifier.
std::string describeFrame(const TagLib::ID3v2::Frame *frame)
{
    const TagLib::ByteVector rawId = frame->frameID();
    std::string name = printable(Bytes(rawId.data(), rawId.size()));
    const auto quoted = [](const TagLib::String &text) {
        return text.isEmpty() ? std::string() : " \"" + readable(utf8(text)) + "\"";
    };
    const auto language = [](const TagLib::ByteVector &code) {
        return code.isEmpty() ? std::string() : " [" + printable(Bytes(code.data(), code.size())) + "]";
    };
    if (const auto *comment = dynamic_cast<const TagLib::ID3v2::CommentsFrame *>(frame))
        name += language(comment->language()) + quoted(comment->description());
    else if (const auto *lyrics = dynamic_cast<const TagLib::ID3v2::UnsynchronizedLyricsFrame *>(frame))
        name += language(lyrics->language()) + quoted(lyrics->description());
    else if (const auto *text = dynamic_cast<const TagLib::ID3v2::UserTextIdentificationFrame *>(frame))
        name += quoted(text->description());
    else if (const auto *url = dynamic_cast<const TagLib::ID3v2::UserUrlLinkFrame *>(frame))
        name += quoted(url->description());
    else if (const auto *id = dynamic_cast<const TagLib::ID3v2::UniqueFileIdentifierFrame *>(frame))
        name += " of " + readable(utf8(id->owner()));
    else if (const auto *owned = dynamic_cast<const TagLib::ID3v2::PrivateFrame *>(frame))
        name += " of " + readable(utf8(owned->owner()));
    else if (const auto *rating = dynamic_cast<const TagLib::ID3v2::PopularimeterFrame *>(frame))
        name += " of " + readable(utf8(rating->email()));
    return name;
}

// A frame's content as TagLib writes it (its header left out).
std::string frameContent(const TagLib::ID3v2::Frame *frame)
{
    const TagLib::ByteVector rendered = frame->render();
    const unsigned int size = std::min<unsigned int>(frame->size(), rendered.size());
    return std::string(rendered.data() + (rendered.size() - size), size);
}

bool pictureItem(const std::string &item)
{
    return item == "APIC" || item == "PIC" || item == "covr" || item == "WM/Picture"
        || item.rfind("COVER ART", 0) == 0;
}

} // namespace

TagLib::ID3v2::Tag *shownId3v2Tag(TagLib::File *file)
{
    if (auto *mpeg = dynamic_cast<TagLib::MPEG::File *>(file))
        return mpeg->ID3v2Tag(false);
    if (auto *wav = dynamic_cast<TagLib::RIFF::WAV::File *>(file))
        return wav->hasID3v2Tag() ? wav->ID3v2Tag() : nullptr;
    if (auto *aiff = dynamic_cast<TagLib::RIFF::AIFF::File *>(file))
        return aiff->hasID3v2Tag() ? aiff->tag() : nullptr;
    return nullptr;
}

void mergeSplitValues(TagLib::File *file)
{
    TagLib::ID3v2::Tag *id3 = shownId3v2Tag(file);
    if (!id3)
        return;
    // ID3v2.2: TYE with TDA (DDMM) and TIM (HHMM), as TagLib merges the
    // ID3v2.3 frames into TDRC.
    if (id3->header()->majorVersion() == 2 && id3->frameList("TDRC").size() == 1
        && id3->frameList("TDA").size() == 1) {
        auto *year = dynamic_cast<TagLib::ID3v2::TextIdentificationFrame *>(id3->frameList("TDRC").front());
        auto *day = dynamic_cast<TagLib::ID3v2::UnknownFrame *>(id3->frameList("TDA").front());
        const auto textOf = [](const TagLib::ID3v2::UnknownFrame *frame) {
            const TagLib::ByteVector data = frame->data();
            if (data.size() < 2 || std::uint8_t(data[0]) > 3)
                return TagLib::String();
            return TagLib::String(data.mid(1), TagLib::String::Type(data[0])).stripWhiteSpace();
        };
        const auto digits = [](const TagLib::String &text) {
            const std::string value = utf8(text);
            return value.size() == 4 && std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
        };
        if (year && day && year->fieldList().size() == 1 && digits(year->toString()) && digits(textOf(day))) {
            const TagLib::String date = textOf(day);
            TagLib::String text = year->toString() + "-" + date.substr(2, 2) + "-" + date.substr(0, 2);
            TagLib::ID3v2::UnknownFrame *time = nullptr;
            if (id3->frameList("TIM").size() == 1) {
                time = dynamic_cast<TagLib::ID3v2::UnknownFrame *>(id3->frameList("TIM").front());
                if (time && digits(textOf(time)))
                    text += "T" + textOf(time).substr(0, 2) + ":" + textOf(time).substr(2, 2);
                else
                    time = nullptr;
            }
            year->setText(text);
            id3->removeFrame(day);
            if (time)
                id3->removeFrame(time);
        }
    }
    // An MP3's ID3v1 values of keys the ID3v2 tag lacks.
    auto *mpeg = dynamic_cast<TagLib::MPEG::File *>(file);
    if (!mpeg || !mpeg->hasID3v1Tag() || id3->isEmpty())
        return;
    const TagLib::PropertyMap shown = id3->properties();
    for (const auto &[key, values] : mpeg->ID3v1Tag()->properties()) {
        if (!shown.contains(key) && !values.isEmpty() && !values.front().isEmpty())
            id3->addFrame(TagLib::ID3v2::Frame::createTextualFrame(key, values));
    }
}

std::vector<std::string> lostId3v2Frames(TagLib::File *opened, TagLib::File *saved, const std::set<std::string> &changed)
{
    TagLib::ID3v2::Tag *before = shownId3v2Tag(opened);
    if (!before)
        return {};
    // The saved frames by identifier and content, each matched once.
    std::vector<std::pair<std::string, std::string>> left;
    if (TagLib::ID3v2::Tag *after = shownId3v2Tag(saved)) {
        for (const TagLib::ID3v2::Frame *frame : after->frameList())
            left.emplace_back(std::string(frame->frameID().data(), frame->frameID().size()), frameContent(frame));
    }
    std::vector<std::string> lost;
    for (const TagLib::ID3v2::Frame *frame : before->frameList()) {
        const std::string id(frame->frameID().data(), frame->frameID().size());
        // A frame flagged to be dropped when the tag is altered goes, as the
        // format says.
        if (obsoleteFrame(id) || holdsAny(frame, changed) || FrameAccess::droppedOnAlteration(frame))
            continue;
        if (pictureItem(id) && changed.count("PICTURE"))
            continue;
        const auto found = std::find(left.begin(), left.end(), std::make_pair(id, frameContent(frame)));
        if (found != left.end())
            left.erase(found);
        else
            lost.push_back(describeFrame(frame));
    }
    return lost;
}

std::vector<std::string> lostItems(const TagLib::PropertyMap &opened, const TagLib::PropertyMap &saved,
                                   const std::set<std::string> &changed)
{
    TagLib::StringList left = saved.unsupportedData();
    std::vector<std::string> lost;
    for (const auto &item : opened.unsupportedData()) {
        const auto found = left.find(item);
        if (found != left.end()) {
            left.erase(found);
            continue;
        }
        std::string text = utf8(item);
        static const std::string unknown = "UNKNOWN/";
        if (text.compare(0, unknown.size(), unknown) == 0 && obsoleteFrame(text.substr(unknown.size())))
            continue;
        if (pictureItem(text) && changed.count("PICTURE"))
            continue;
        lost.push_back(readable(text));
    }
    return lost;
}

namespace {

// A frame written as the file held it: its identifier and its bytes.
class FrameOfBytes : public TagLib::ID3v2::Frame
{
public:
    FrameOfBytes(const TagLib::ByteVector &id, const TagLib::ByteVector &fields) : Frame(id), m_fields(fields) {}
    TagLib::String toString() const override { return {}; }

protected:
    void parseFields(const TagLib::ByteVector &) override {}
    TagLib::ByteVector renderFields() const override { return m_fields; }

private:
    TagLib::ByteVector m_fields;
};

// The frames of an ID3v2.4 tag (header included) that carry no format flags
// (grouping, compression, encryption, unsynchronisation, data length): by
// identifier, their contents in order. Empty for another version or a tag
// unsynchronised as a whole.
std::map<std::string, std::vector<std::string>> plainId3v24Frames(const std::string &tag)
{
    std::map<std::string, std::vector<std::string>> frames;
    if (tag.size() < 10 || tag.compare(0, 3, "ID3") != 0 || byteAt(tag, 3) != 4 || (byteAt(tag, 5) & 0x80))
        return frames;
    const Bytes data = tag.substr(10, syncsafe32(tag, 6));
    std::size_t at = 0;
    if ((byteAt(tag, 5) & 0x40) && data.size() >= 4) {
        const std::uint32_t extended = id3v24Size(data, 0);
        if (extended > data.size())
            return {};
        at = extended;
    }
    while (at + 10 <= data.size() && validFrameId(data, at, 4)) {
        std::uint32_t size = id3v24Size(data, at + 4);
        if (size > 127 && !validFrameId(data, at + 10 + size, 4)) {
            const std::uint32_t plain = be32(data, at + 4);
            if (validFrameId(data, at + 10 + plain, 4))
                size = plain;
        }
        if (size > data.size() - at - 10)
            break;
        const std::string id = data.substr(at, 4);
        // A frame of format flags is not taken: another one of its
        // identifier would then be matched with the wrong one.
        frames[id].push_back(byteAt(data, at + 9) == 0 ? data.substr(at + 10, size) : std::string(1, '\xff') + "flags");
        at += 10 + size;
    }
    return frames;
}

} // namespace

HeldFrames::HeldFrames(TagLib::ID3v2::Tag *tag, const std::string &held, const std::set<std::string> &changed)
    : m_tag(tag)
{
    if (!tag)
        return;
    auto frames = plainId3v24Frames(held);
    if (frames.empty())
        return;
    // TagLib's frames of each identifier, in order, matched with those of
    // the file when there are as many of them (the frames TagLib wrote anew
    // for the properties changed, or merged in, stand apart).
    std::map<std::string, std::vector<TagLib::ID3v2::Frame *>> read;
    for (TagLib::ID3v2::Frame *frame : tag->frameList())
        read[std::string(frame->frameID().data(), frame->frameID().size())].push_back(frame);
    for (const auto &[id, list] : read) {
        const auto found = frames.find(id);
        if (found == frames.end() || found->second.size() != list.size())
            continue;
        for (std::size_t i = 0; i < list.size(); ++i) {
            TagLib::ID3v2::Frame *frame = list[i];
            const std::string &bytes = found->second[i];
            if (holdsAny(frame, changed) || (pictureItem(id) && changed.count("PICTURE")) || bytes.rfind('\xff', 0) == 0
                || frameContent(frame) == bytes)
                continue;
            m_replaced.emplace_back(frame, new FrameOfBytes(frame->frameID(), TagLib::ByteVector(
                                                                                  bytes.data(), static_cast<unsigned int>(bytes.size()))));
        }
    }
    for (const auto &[frame, replacement] : m_replaced) {
        tag->removeFrame(frame, false);
        tag->addFrame(replacement);
    }
}

HeldFrames::~HeldFrames()
{
    for (const auto &[frame, replacement] : m_replaced) {
        m_tag->removeFrame(replacement, true);
        m_tag->addFrame(frame);
    }
}

namespace {

// Where TagLib's save puts each value of a WMA attribute and in which
// order a read finds them: the first value that the extended content
// description object takes (short, no GUID, of no language or stream) goes
// there, the first of a stream (short, no GUID, no language) into the
// metadata object, every other into the metadata library object; a read
// takes the objects in the order of the file (the last two inside the
// header extension object). A save appends the objects a file lacks: the
// description, then the header extension, then inside it the metadata and
// the library object.
struct AsfObjectOrder {
    // Rank of the description, metadata and library object in a read.
    std::array<int, 3> rank{0, 1, 2};

    static AsfObjectOrder of(int fd)
    {
        static const Bytes extension("\xb5\x03\xbf\x5f\x2e\xa9\xcf\x11\x8e\xe3\x00\xc0\x0c\x20\x53\x65", 16);
        static const Bytes description("\x40\xa4\xd0\xd2\x07\xe3\xd2\x11\x97\xf0\x00\xa0\xc9\x5e\xa8\x50", 16);
        static const Bytes metadata("\xea\xcb\xf8\xc5\xaf\x5b\x77\x48\x84\x67\xaa\x8c\x44\xfa\x4c\xca", 16);
        static const Bytes library("\x94\x1c\x23\x44\x98\x94\xd1\x49\xa1\x41\x1d\x13\x4e\x45\x70\x54", 16);
        AsfObjectOrder order;
        const Bytes header = readAt(fd, 0, 30);
        if (header.size() < 30)
            return order;
        const std::uint64_t end = std::min<std::uint64_t>(le64(header, 16), sizeOf(fd));
        int descriptionAt = -1;
        int extensionAt = -1;
        int metadataAt = -1;
        int libraryAt = -1;
        std::uint64_t at = 30;
        int index = 0;
        for (; at + 24 <= end; ++index) {
            const Bytes object = readAt(fd, at, 24);
            const std::uint64_t size = object.size() < 24 ? 0 : le64(object, 16);
            if (size < 24)
                break;
            if (object.compare(0, 16, description) == 0 && descriptionAt < 0)
                descriptionAt = index;
            if (object.compare(0, 16, extension) == 0 && extensionAt < 0) {
                extensionAt = index;
                // Its objects follow its own 46 bytes.
                const std::uint64_t innerEnd = std::min(at + size, end);
                std::uint64_t inner = at + 46;
                for (int innerIndex = 0; inner + 24 <= innerEnd; ++innerIndex) {
                    const Bytes child = readAt(fd, inner, 24);
                    const std::uint64_t childSize = child.size() < 24 ? 0 : le64(child, 16);
                    if (childSize < 24)
                        break;
                    if (child.compare(0, 16, metadata) == 0 && metadataAt < 0)
                        metadataAt = innerIndex;
                    if (child.compare(0, 16, library) == 0 && libraryAt < 0)
                        libraryAt = innerIndex;
                    inner += childSize;
                }
            }
            at += size;
        }
        if (descriptionAt < 0)
            descriptionAt = index++;
        if (extensionAt < 0)
            extensionAt = index++;
        int innerCount = std::max(metadataAt, libraryAt) + 1;
        if (metadataAt < 0)
            metadataAt = innerCount++;
        if (libraryAt < 0)
            libraryAt = innerCount++;
        order.rank = {descriptionAt * 1000, extensionAt * 1000 + metadataAt, extensionAt * 1000 + libraryAt};
        return order;
    }

    // The order in which a read finds the values a save writes in that
    // order: indices into values.
    std::vector<std::size_t> readBack(const std::vector<const TagLib::ASF::Attribute *> &values) const
    {
        std::vector<std::pair<int, std::size_t>> placed;
        bool described = false;
        bool streamed = false;
        for (std::size_t i = 0; i < values.size(); ++i) {
            const TagLib::ASF::Attribute &value = *values[i];
            const bool small = value.dataSize() <= 65535 && value.type() != TagLib::ASF::Attribute::GuidType
                && value.language() == 0;
            int object = 2;
            if (!described && small && value.stream() == 0) {
                object = 0;
                described = true;
            } else if (!streamed && small && value.stream() != 0) {
                object = 1;
                streamed = true;
            }
            placed.emplace_back(rank[std::size_t(object)], i);
        }
        std::stable_sort(placed.begin(), placed.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        std::vector<std::size_t> order;
        for (const auto &[rankOf, i] : placed)
            order.push_back(i);
        return order;
    }

    // The order to write values in so that a read finds them as they are,
    // if there is one: how far to rotate them to the right.
    std::optional<std::size_t> written(const TagLib::ASF::AttributeList &values) const
    {
        const std::vector<const TagLib::ASF::Attribute *> shown = [&values] {
            std::vector<const TagLib::ASF::Attribute *> list;
            for (const auto &value : values)
                list.push_back(&value);
            return list;
        }();
        for (std::size_t shift = 0; shift < shown.size(); ++shift) {
            // Rotated right by shift.
            std::vector<const TagLib::ASF::Attribute *> candidate;
            for (std::size_t i = 0; i < shown.size(); ++i)
                candidate.push_back(shown[(i + shown.size() - shift) % shown.size()]);
            const auto order = readBack(candidate);
            bool same = true;
            for (std::size_t i = 0; i < order.size() && same; ++i)
                same = candidate[order[i]] == shown[i];
            if (same)
                return shift;
        }
        return std::nullopt;
    }
};

} // namespace

HeldAttributeOrder::HeldAttributeOrder(TagLib::File *file, int fd)
{
    auto *asf = dynamic_cast<TagLib::ASF::File *>(file);
    if (!asf || !asf->tag())
        return;
    const AsfObjectOrder order = AsfObjectOrder::of(fd);
    std::vector<std::pair<TagLib::String, TagLib::ASF::AttributeList>> rewritten;
    for (const auto &[name, values] : asf->tag()->attributeListMap()) {
        if (values.size() < 2)
            continue;
        const auto shift = order.written(values);
        if (!shift || *shift == 0)
            continue;
        TagLib::ASF::AttributeList written;
        for (std::size_t i = 0; i < values.size(); ++i)
            written.append(values[(i + values.size() - *shift) % values.size()]);
        m_held.emplace_back(name, values);
        rewritten.emplace_back(name, written);
    }
    for (const auto &[name, values] : rewritten)
        asf->tag()->setAttribute(name, values);
    m_tag = asf->tag();
}

HeldAttributeOrder::~HeldAttributeOrder()
{
    for (const auto &[name, values] : m_held)
        m_tag->setAttribute(name, values);
}

HeldCoverArt::HeldCoverArt(TagLib::File *file, const std::set<std::string> &changed)
{
    auto *ogg = dynamic_cast<TagLib::Ogg::File *>(file);
    auto *comment = dynamic_cast<TagLib::Ogg::XiphComment *>(file->tag());
    if (!ogg || !comment || changed.count("PICTURE"))
        return;
    // The comments as the file holds them.
    const TagLib::ByteVector packet = ogg->packet(1);
    Bytes block(packet.data(), packet.size());
    if (block.compare(0, 7, "\x03vorbis") == 0)
        block.erase(0, 7);
    else if (block.compare(0, 8, "OpusTags") == 0)
        block.erase(0, 8);
    else
        return;
    std::vector<std::string> coverArt;
    if (block.size() < 8)
        return;
    std::size_t at = 4 + std::size_t(le32(block, 0));
    if (at > block.size() - 4)
        return;
    const std::uint32_t count = le32(block, at);
    at += 4;
    for (std::uint32_t i = 0; i < count && block.size() - at >= 4; ++i) {
        const std::uint32_t length = le32(block, at);
        at += 4;
        if (length > block.size() - at)
            break;
        const Bytes entry = block.substr(at, length);
        at += length;
        static const std::string key = "COVERART=";
        if (entry.size() > key.size()
            && std::equal(key.begin(), key.end(), entry.begin(),
                          [](char a, char b) { return a == std::toupper(static_cast<unsigned char>(b)); }))
            coverArt.push_back(entry.substr(key.size()));
    }
    for (const std::string &value : coverArt) {
        const TagLib::ByteVector data =
            TagLib::ByteVector::fromBase64(TagLib::ByteVector(value.data(), static_cast<unsigned int>(value.size())));
        for (TagLib::FLAC::Picture *picture : comment->pictureList()) {
            if (legacyCoverArt(picture) && picture->data() == data
                && std::find(m_pictures.begin(), m_pictures.end(), picture) == m_pictures.end()) {
                m_pictures.push_back(picture);
                comment->removePicture(picture, false);
                comment->addField("COVERART", TagLib::String(value, TagLib::String::Latin1), false);
                break;
            }
        }
    }
    if (!m_pictures.empty())
        m_comment = comment;
}

HeldCoverArt::~HeldCoverArt()
{
    if (!m_comment)
        return;
    m_comment->removeFields("COVERART");
    for (TagLib::FLAC::Picture *picture : m_pictures)
        m_comment->addPicture(picture);
}

std::string leadingId3v2Tag(int fd)
{
    const Bytes header = readAt(fd, 0, 10);
    if (header.size() < 10 || header.compare(0, 3, "ID3") != 0)
        return {};
    return readAt(fd, 0, 10 + syncsafe32(header, 6));
}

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

std::string reorderedAttributes(TagLib::File *file, int fd)
{
    auto *asf = dynamic_cast<TagLib::ASF::File *>(file);
    if (!asf || !asf->tag())
        return {};
    const AsfObjectOrder order = AsfObjectOrder::of(fd);
    std::vector<std::string> names;
    for (const auto &[name, attributes] : asf->tag()->attributeListMap()) {
        if (attributes.size() >= 2 && !order.written(attributes))
            names.push_back(utf8(name) + " (" + std::to_string(attributes.size()) + " values)");
    }
    if (names.empty())
        return {};
    std::string list;
    for (const auto &name : names)
        list += (list.empty() ? "" : ", ") + name;
    return "its attributes " + list
        + " hold several values stored in a way that every save would reorder (TagLib writes them back in other "
          "places than they are read from)";
}

std::string unreadOggComment(const std::string &packet)
{
    if (packet.compare(0, 7, "\x03vorbis") == 0)
        return vorbisCommentUnread(packet.substr(7), true);
    if (packet.compare(0, 8, "OpusTags") == 0)
        return vorbisCommentUnread(packet.substr(8), false, true);
    return {};
}

std::string unreadId3v2Frames(const std::string &tag)
{
    if (tag.size() < 10 || tag.compare(0, 3, "ID3") != 0)
        return {};
    const std::uint32_t major = byteAt(tag, 3);
    const std::uint32_t flags = byteAt(tag, 5);
    if (major < 2 || major > 4)
        return "its ID3v2 tag is of version 2." + std::to_string(major) + ", which is not read";
    for (std::size_t i = 6; i < 10; ++i) {
        if (byteAt(tag, i) & 0x80)
            return "its ID3v2 tag has a damaged header";
    }
    Bytes data = tag.substr(10, syncsafe32(tag, 6));
    if (major <= 3 && (flags & 0x80))
        data = resynchronised(data);

    std::size_t at = 0;
    std::size_t length = data.size();
    if ((flags & 0x40) && data.size() >= 4) {
        const std::uint32_t extended = id3v24Size(data, 0);
        if (extended <= data.size())
            at = extended;
    }
    if ((flags & 0x10) && length >= 10)
        length -= 10;

    const std::size_t headerSize = major < 3 ? 6 : 10;
    const std::size_t idLength = major < 3 ? 3 : 4;
    // Where TagLib stops reading and why. An empty frame there holds
    // nothing: only frames with content, or other bytes than padding, after
    // it are lost.
    std::optional<std::size_t> stoppedAt;
    std::string stop;
    const auto lost = [&](std::size_t from, const std::string &why) {
        if (!stoppedAt) {
            stoppedAt = from;
            stop = why;
        }
        return "its ID3v2 tag holds " + countText(length - *stoppedAt, "byte", "bytes") + " " + stop
            + " that are not read (and would be lost)";
    };
    while (length > headerSize && at < length - headerSize) {
        // Padding.
        if (data[at] == 0)
            break;
        const std::size_t rest = data.size() - at;
        std::uint32_t frameSize = 0;
        bool lengthIndicator = false;
        if (major == 2) {
            frameSize = be24(data, at + 3);
        } else if (major == 3) {
            frameSize = be32(data, at + 4);
        } else {
            frameSize = id3v24Size(data, at + 4);
            // Some writers put plain integers into ID3v2.4 sizes; TagLib
            // takes the one after which the next frame begins.
            if (frameSize > 127 && !validFrameId(data, at + 10 + frameSize, 4)) {
                const std::uint32_t plain = be32(data, at + 4);
                if (validFrameId(data, at + 10 + plain, 4))
                    frameSize = plain;
            }
            lengthIndicator = (byteAt(data, at + 9) & 0x01) != 0;
        }
        const std::string id = frameName(data, at, idLength);
        if (id.empty())
            return lost(at, "after its last readable frame");
        if (frameSize > rest)
            return lost(at, "after a " + id + " frame whose size runs past the tag");
        if (frameSize <= (lengthIndicator ? 4u : 0u)) {
            if (!stoppedAt) {
                stoppedAt = at;
                stop = "after an empty " + id + " frame";
            }
        } else if (stoppedAt) {
            return lost(at, {});
        }
        at += headerSize + frameSize;
    }
    if (at >= length || allZero(data, at, length))
        return {};
    // A frame TagLib stops before: named, with why it is not read.
    if (const std::string id = frameName(data, at, idLength); !id.empty() && !stoppedAt) {
        const bool footer = (flags & 0x10) && major == 4;
        return "its ID3v2 tag holds a " + id + " frame that is not read (and would be lost)"
            + (footer ? ": the tag announces a footer, and the last 10 bytes of its frames are taken for it"
                      : ": it begins too near the end of the tag");
    }
    return lost(at, "after its last frame");
}

std::string unreadTags(int fd, Container container)
{
    // The ID3v2 tag at the start (MP3, and before FLAC's own metadata).
    if (container == Container::Mpeg || container == Container::Flac) {
        // Some taggers put a new tag before the old one and leave that:
        // TagLib reads the first only, and its save removes the others.
        if (const std::size_t tags = leadingId3v2Tags(fd); tags > 1)
            return "it begins with " + std::to_string(tags)
                + " ID3v2 tags one after another, of which only the first is read; a save would keep only that one";
        const Bytes header = readAt(fd, 0, 10);
        if (header.size() == 10 && header.compare(0, 3, "ID3") == 0) {
            if (auto reason = unreadId3v2Frames(readAt(fd, 0, 10 + syncsafe32(header, 6))); !reason.empty())
                return reason;
        }
    }
    if (container == Container::Flac)
        return flacUnread(fd);
    if (container == Container::Ogg)
        return oggStreamsUnkept(fd);
    // The ID3v2 tag in its own chunk; a WAV file's INFO list. TagLib reads
    // the first of each and its save removes the others.
    if (const auto chunks = riffChunks(fd, container)) {
        std::size_t id3Chunks = 0;
        std::size_t infoLists = 0;
        for (const Chunk &chunk : *chunks) {
            if (chunk.name == "ID3 " || chunk.name == "id3 ") {
                ++id3Chunks;
                const std::uint64_t available = sizeOf(fd) - chunk.at - 8;
                const Bytes tag = readAt(fd, chunk.at + 8, std::size_t(std::min(chunk.size, available)));
                if (auto reason = unreadId3v2Frames(tag); !reason.empty())
                    return reason;
            } else if (container == Container::Wav && chunk.name == "LIST" && chunk.size >= 4
                       && readAt(fd, chunk.at + 8, 4) == "INFO") {
                ++infoLists;
            }
        }
        if (id3Chunks > 1)
            return "it holds " + std::to_string(id3Chunks)
                + " ID3v2 chunks, of which only the first is read; a save would keep only that one";
        if (infoLists > 1)
            return "it holds " + std::to_string(infoLists)
                + " INFO lists, of which only the first is read; a save would keep only that one";
    }
    return {};
}

std::string unknownAudioLength(int fd, Container container)
{
    const auto chunks = riffChunks(fd, container);
    if (!chunks)
        return {};
    const char *samples = container == Container::Aiff ? "SSND" : "data";
    const char *kind = container == Container::Aiff ? "AIFF" : "WAV";
    const std::uint64_t size = sizeOf(fd);
    for (const Chunk &chunk : *chunks) {
        const std::uint64_t available = size - chunk.at - 8;
        if (chunk.name == samples && chunkLengthUnknown(chunk.size, available)) {
            const std::string name = std::string("the ") + kind + " file's \"" + samples + "\" chunk";
            if (chunk.size == 0)
                return name + " declares a length of 0 though audio follows: the file was written as a stream "
                              "whose length was never filled in";
            if (chunk.size == 0xFFFFFFFFu)
                return name + " declares no length (0xFFFFFFFF): the file was written as a stream whose "
                              "length was never filled in";
            return name + " declares " + std::to_string(chunk.size) + " bytes where the file holds "
                + std::to_string(available) + ": its audio runs to an unknown end";
        }
        if (chunk.size > available)
            return std::string("the ") + kind + " file's \"" + printable(chunk.name)
                + "\" chunk runs past the end of the file";
    }
    return {};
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

TagDifference compareTags(const TagLib::PropertyMap &expected, const TagLib::PropertyMap &saved)
{
    TagDifference difference;
    // Names as printable text: a key or an item's name that holds a zero or
    // another control byte (a value run into it) shows it escaped.
    for (const auto &[key, values] : expected) {
        const auto found = saved.find(key);
        if (found == saved.end() || found->second != values)
            difference.changed.push_back(readable(utf8(key)));
    }
    for (const auto &[key, values] : saved) {
        if (!expected.contains(key))
            difference.changed.push_back(readable(utf8(key)));
    }
    // What the property map leaves aside (pictures, frames it has no key
    // for), item by item.
    TagLib::StringList left = saved.unsupportedData();
    for (const auto &item : expected.unsupportedData()) {
        const auto found = left.find(item);
        if (found != left.end()) {
            left.erase(found);
            continue;
        }
        const std::string text = utf8(item);
        static const std::string unknown = "UNKNOWN/";
        if (text.compare(0, unknown.size(), unknown) == 0 && obsoleteFrame(text.substr(unknown.size())))
            difference.droppedFrames.push_back(text.substr(unknown.size()));
        else
            difference.changed.push_back(readable(text));
    }
    for (const auto &item : left)
        difference.changed.push_back(readable(utf8(item)));
    return difference;
}

TagLib::PropertyMap setProperties(TagLib::File *file, const TagLib::PropertyMap &shown,
                                  const TagLib::PropertyMap &properties)
{
    const auto before = infoList(file);
    std::set<std::string> touched;
    for (const auto &[key, values] : shown) {
        if (!properties.contains(key) || properties[key] != values)
            touched.insert(utf8(key));
    }
    for (const auto &[key, values] : properties) {
        if (!shown.contains(key))
            touched.insert(utf8(key));
    }
    // The ID3v2 frames that hold none of the touched keys are set aside
    // while TagLib writes the others, then put back as they were; the frames
    // TagLib writes anew for their keys go.
    TagLib::ID3v2::Tag *id3 = shownId3v2Tag(file);
    std::vector<TagLib::ID3v2::Frame *> aside;
    std::set<std::string> asideKeys;
    if (id3) {
        // Copied out: a copy of TagLib's list would share its ownership of
        // the frames.
        const std::vector<TagLib::ID3v2::Frame *> frames(id3->frameList().begin(), id3->frameList().end());
        for (TagLib::ID3v2::Frame *frame : frames) {
            if (holdsAny(frame, touched))
                continue;
            for (const auto &key : keysOf(frame))
                asideKeys.insert(key);
            id3->removeFrame(frame, false);
            aside.push_back(frame);
        }
    }
    TagLib::PropertyMap refused = file->setProperties(properties);
    if (id3) {
        const std::vector<TagLib::ID3v2::Frame *> frames(id3->frameList().begin(), id3->frameList().end());
        for (TagLib::ID3v2::Frame *frame : frames) {
            const auto keys = keysOf(frame);
            if (!keys.empty() && !holdsAny(frame, touched)
                && std::all_of(keys.begin(), keys.end(), [&](const std::string &k) { return asideKeys.count(k) > 0; }))
                id3->removeFrame(frame);
        }
        for (TagLib::ID3v2::Frame *frame : aside)
            id3->addFrame(frame);
    }
    if (!before)
        return refused;
    // The INFO fields the change touches: TagLib's INFO of the map shown
    // and of the new one, apart.
    TagLib::RIFF::Info::Tag from;
    TagLib::RIFF::Info::Tag to;
    from.setProperties(shown);
    to.setProperties(properties);
    TagLib::RIFF::Info::FieldListMap fields = *before;
    const TagLib::RIFF::Info::FieldListMap old = from.fieldListMap();
    const TagLib::RIFF::Info::FieldListMap changed = to.fieldListMap();
    for (const auto &[id, text] : old) {
        if (!changed.contains(id))
            fields.erase(id);
    }
    for (const auto &[id, text] : changed) {
        if (!old.contains(id) || old[id] != text)
            fields.insert(id, text);
    }
    setInfoList(file, fields);
    return refused;
}

bool keepShownProperties(TagLib::File *file, const TagLib::PropertyMap &shown)
{
    auto *wav = dynamic_cast<TagLib::RIFF::WAV::File *>(file);
    auto *mpeg = dynamic_cast<TagLib::MPEG::File *>(file);
    if ((!wav && !mpeg) || lostProperties(shown, file->properties(), {}).empty())
        return true;
    // The ID3v2 tag's own frames without a property key (the picture) stay.
    (wav ? wav->ID3v2Tag() : mpeg->ID3v2Tag(true))->setProperties(shown);
    // An MP3's ID3v1 values of keys the tag shown lacks, as every read of
    // the file then shows them.
    if (mpeg)
        mergeSplitValues(file);
    return lostProperties(shown, file->properties(), {}).empty();
}

std::vector<std::string> lostProperties(const TagLib::PropertyMap &before, const TagLib::PropertyMap &after,
                                         const std::set<std::string> &changed)
{
    std::vector<std::string> differing;
    for (const auto &[key, values] : before) {
        const auto found = after.find(key);
        if ((found == after.end() || found->second != values) && changed.count(utf8(key)) == 0)
            differing.push_back(utf8(key));
    }
    return differing;
}

std::optional<TagLib::RIFF::Info::FieldListMap> infoList(TagLib::File *file)
{
    auto *wav = dynamic_cast<TagLib::RIFF::WAV::File *>(file);
    if (!wav)
        return std::nullopt;
    return wav->InfoTag()->fieldListMap();
}

void setInfoList(TagLib::File *file, const TagLib::RIFF::Info::FieldListMap &fields)
{
    auto *wav = dynamic_cast<TagLib::RIFF::WAV::File *>(file);
    if (!wav)
        return;
    TagLib::RIFF::Info::Tag *info = wav->InfoTag();
    for (const auto &[id, text] : info->fieldListMap()) {
        if (!fields.contains(id))
            info->removeField(id);
    }
    for (const auto &[id, text] : fields)
        info->setFieldText(id, text);
}

std::vector<std::string> infoDifference(const TagLib::RIFF::Info::FieldListMap &expected,
                                        const TagLib::RIFF::Info::FieldListMap &saved)
{
    // As the INFO list writes them.
    const TagLib::RIFF::Info::StringHandler handler;
    const auto written = [&handler](const TagLib::String &text) {
        const TagLib::ByteVector bytes = handler.render(text);
        return std::string(bytes.data(), bytes.size());
    };
    const auto name = [](const TagLib::ByteVector &id) { return "INFO " + printable(Bytes(id.data(), id.size())); };
    std::vector<std::string> differing;
    for (const auto &[id, text] : expected) {
        if (!saved.contains(id) || written(saved[id]) != written(text))
            differing.push_back(name(id));
    }
    for (const auto &[id, text] : saved) {
        if (!expected.contains(id))
            differing.push_back(name(id));
    }
    return differing;
}

} // namespace tags::helper
