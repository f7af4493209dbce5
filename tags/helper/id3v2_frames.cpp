#include "tags/helper/id3v2_frames.h"

#include "tags/helper/byte_reading.h"
#include "tags/helper/tag_text.h"

#include <taglib/commentsframe.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/aifffile.h>
#include <taglib/wavfile.h>
#include <taglib/popularimeterframe.h>
#include <taglib/privateframe.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tpropertymap.h>
#include <taglib/uniquefileidentifierframe.h>
#include <taglib/unknownframe.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/urllinkframe.h>

#include <algorithm>
#include <map>
#include <optional>

namespace tags::helper {
namespace {

using namespace bytes;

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

std::string leadingId3v2Tag(int fd)
{
    const Bytes header = readAt(fd, 0, 10);
    if (header.size() < 10 || header.compare(0, 3, "ID3") != 0)
        return {};
    return readAt(fd, 0, 10 + syncsafe32(header, 6));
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

} // namespace tags::helper
