/*
 * Walks the chunk headers of a WAV or AIFF file through its descriptor, and reads, restores and
 * compares the INFO fields of a WAV file held by TagLib. The chunk list feeds the length check,
 * whose non-empty text makes OpenFile refuse a save before anything is written. The INFO functions
 * work on TagLib's tag in memory: a list taken before an edit is put back when the edit is
 * refused, and the list held after a save is compared with the one read from the copy.
 */
#include "tags/helper/riff_chunks.h"

#include "tags/helper/byte_reading.h"
#include "tags/helper/tag_text.h"

#include <taglib/infotag.h>
#include <taglib/tpropertymap.h>
#include <taglib/wavfile.h>

namespace tags::helper {
namespace {

using namespace bytes;

} // namespace

// Nothing when the signature does not fit the container; an empty list when it fits but no whole
// chunk header follows.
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
        // Bodies are padded to an even length that the size field leaves out: a 5-byte body under
        // the header at 12 puts the next header at 12 + 8 + 5 + 1 = 26. A size past the end stops
        // the loop, but its chunk is already listed, which unknownAudioLength() relies on.
        at += 8 + chunkSize + (chunkSize & 1);
    }
    return chunks;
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
        // Everything from the body to the end of the file, later chunks included. It does not wrap
        // below zero while the file keeps its length, as a chunk is listed only when its 8-byte
        // header fits.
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
    // fieldListMap() returns the map by value, so removing fields does not disturb this loop.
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
        // contains() goes first, so saved[id] looks up only fields that are there.
        if (!saved.contains(id) || written(saved[id]) != written(text))
            differing.push_back(name(id));
    }
    // Only fields absent from expected are added here, so none is named twice.
    for (const auto &[id, text] : saved) {
        if (!expected.contains(id))
            differing.push_back(name(id));
    }
    return differing;
}

} // namespace tags::helper
