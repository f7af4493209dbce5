#include "tags/helper/xiph_comments.h"

#include "tags/helper/byte_reading.h"
#include "tags/helper/tag_text.h"

#include <taglib/flacpicture.h>
#include <taglib/oggfile.h>
#include <taglib/xiphcomment.h>

#include <algorithm>
#include <cctype>

namespace tags::helper {
namespace {

using namespace bytes;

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

} // namespace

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

std::string unreadOggComment(const std::string &packet)
{
    if (packet.compare(0, 7, "\x03vorbis") == 0)
        return vorbisCommentUnread(packet.substr(7), true);
    if (packet.compare(0, 8, "OpusTags") == 0)
        return vorbisCommentUnread(packet.substr(8), false, true);
    return {};
}

} // namespace tags::helper
