#include "tags/helper/unkept_tags.h"

#include "tags/helper/byte_reading.h"
#include "tags/helper/tag_text.h"

#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/mpegfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/wavfile.h>

#include <algorithm>

namespace tags::helper {
namespace {

using namespace bytes;

} // namespace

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

} // namespace tags::helper
