/*
 * Finds where a file keeps its audio and compares that audio between two files, so that a save
 * which only moves or rewrites tags can be told from one that alters samples. audioRanges picks a
 * parser by container, and the parser returns pairs of offset and length, or nothing when the
 * layout does not hold together. All reading is done at explicit offsets, so the functions share
 * no state and leave the descriptor's own position alone. sameAudioBytes then treats two such
 * lists as two continuous runs of bytes, however each is split.
 */
#include "tags/helper/audio_content.h"

#include "tags/helper/byte_reading.h"

#include <algorithm>
#include <cstring>

namespace tags::helper {
namespace {

using namespace bytes;

// The end of the file without the tags at its end (ID3v1 and the "TAG+"
// block before it, APEv2, Lyrics3v2).
std::uint64_t beforeTrailingTags(int fd, std::uint64_t start)
{
    std::uint64_t end = sizeOf(fd);
    // Starts over after each tag it takes off, so the tags may follow one another in any order.
    // Nothing before start is ever given up: each step first checks that the tag fits between
    // start and end.
    for (;;) {
        if (end >= start + 128 && readAt(fd, end - 128, 3) == "TAG") {
            end -= 128;
            if (end >= start + 227 && readAt(fd, end - 227, 4) == "TAG+")
                end -= 227;
            continue;
        }
        if (end >= start + 32) {
            const Bytes footer = readAt(fd, end - 32, 32);
            if (footer.size() == 32 && footer.compare(0, 8, "APETAGEX") == 0) {
                // The stored size counts the items and this footer but not the header, whose
                // presence is the top bit of the flags: a stored 500 with that bit set makes 532
                // bytes to take off.
                const std::uint64_t size = le32(footer, 12) + ((le32(footer, 20) & 0x80000000u) ? 32 : 0);
                if (size > end - start)
                    return end;
                end -= size;
                continue;
            }
        }
        if (end >= start + 15) {
            const Bytes lyrics = readAt(fd, end - 15, 15);
            if (lyrics.size() == 15 && lyrics.compare(6, 9, "LYRICS200") == 0) {
                std::uint64_t size = 0;
                // Six decimal digits precede LYRICS200 and count the block up to themselves, so
                // the 15 bytes of digits and marker come on top: "000120" moves the end back by
                // 135.
                for (int i = 0; i < 6; ++i) {
                    const char c = lyrics[std::size_t(i)];
                    if (c < '0' || c > '9')
                        return end;
                    size = size * 10 + std::uint64_t(c - '0');
                }
                if (size + 15 > end - start)
                    return end;
                end -= size + 15;
                continue;
            }
        }
        return end;
    }
}

// Walks the metadata blocks to find the first byte after them; everything from there to the
// trailing tags is audio. A file whose blocks run past its end, or that has no last block, gives
// nothing.
std::optional<AudioRanges> flacRanges(int fd)
{
    std::uint64_t at = afterLeadingId3(fd);
    if (readAt(fd, at, 4) != "fLaC")
        return std::nullopt;
    at += 4;
    const std::uint64_t size = sizeOf(fd);
    for (;;) {
        const Bytes header = readAt(fd, at, 4);
        if (header.size() < 4)
            return std::nullopt;
        // The length is 24 bits, big-endian, and leaves out the block's own four header bytes: 00
        // 10 22 is 4130, so the next block starts 4134 bytes on.
        const std::uint64_t length = std::uint64_t(std::uint8_t(header[1])) << 16
            | std::uint64_t(std::uint8_t(header[2])) << 8 | std::uint8_t(header[3]);
        at += 4 + length;
        if (at > size)
            return std::nullopt;
        // The top bit of the first byte marks the last metadata block. It is tested after the step
        // forward, so at already points past that block.
        if (std::uint8_t(header[0]) & 0x80)
            break;
    }
    const std::uint64_t end = beforeTrailingTags(fd, at);
    return AudioRanges{{at, end - at}};
}

// Takes whatever lies between the tags at both ends, without looking for frames in it.
std::optional<AudioRanges> taggedStreamRanges(int fd)
{
    const std::uint64_t start = afterLeadingId3(fd);
    const std::uint64_t end = beforeTrailingTags(fd, start);
    // A leading tag that claims more bytes than the file has puts start beyond end, and the
    // subtraction below would wrap around.
    if (end <= start)
        return std::nullopt;
    return AudioRanges{{start, end - start}};
}

// Walks the top-level atoms and collects the contents of each mdat, in file order. Their headers
// are left out, so a change in how the size is written does not count as a change of audio.
std::optional<AudioRanges> mp4Ranges(int fd)
{
    const std::uint64_t size = sizeOf(fd);
    AudioRanges ranges;
    std::uint64_t at = 0;
    while (at + 8 <= size) {
        const Bytes header = readAt(fd, at, 16);
        if (header.size() < 8)
            return std::nullopt;
        std::uint64_t atomSize = be32(header, 0);
        std::uint64_t headerSize = 8;
        // A size of 1 means that the real size follows as 64 bits, which makes the header 16 bytes
        // long; a size of 0 means that the atom reaches to the end of the file.
        if (atomSize == 1) {
            if (header.size() < 16)
                return std::nullopt;
            atomSize = be64(header, 8);
            headerSize = 16;
        } else if (atomSize == 0) {
            atomSize = size - at;
        }
        // The lower bound also keeps the walk moving, as an atom is at least as long as its
        // header. The upper one is written as a subtraction because at + atomSize could overflow
        // with a 64-bit size.
        if (atomSize < headerSize || atomSize > size - at)
            return std::nullopt;
        if (header.compare(4, 4, "mdat") == 0)
            ranges.emplace_back(at + headerSize, atomSize - headerSize);
        at += atomSize;
    }
    if (ranges.empty())
        return std::nullopt;
    return ranges;
}

// Ogg: the packets after the stream's header packets, whatever pages they
// were put in (a save may split, join and renumber the pages).
std::optional<AudioRanges> oggRanges(int fd)
{
    const std::uint64_t size = sizeOf(fd);
    AudioRanges ranges;
    std::uint64_t at = 0;
    // The first page's serial number chooses the stream; pages with another serial are stepped
    // over.
    std::optional<std::uint32_t> serial;
    std::optional<std::uint64_t> headerPackets;
    std::uint64_t packetsDone = 0;
    while (at < size) {
        const Bytes header = readAt(fd, at, 27);
        if (header.size() < 27 || header.compare(0, 4, "OggS") != 0)
            return std::nullopt;
        const std::size_t segments = std::uint8_t(header[26]);
        const Bytes table = readAt(fd, at + 27, segments);
        if (table.size() < segments)
            return std::nullopt;
        std::uint64_t payload = at + 27 + segments;
        // The payload is as long as the sum of the segment table, one byte for each segment.
        std::uint64_t payloadSize = 0;
        for (char lacing : table)
            payloadSize += std::uint8_t(lacing);
        if (payload + payloadSize > size)
            return std::nullopt;
        const std::uint32_t pageSerial = le32(header, 14);
        if (!serial)
            serial = pageSerial;
        if (pageSerial == *serial) {
            // Done once, on the stream's first page; 80 bytes are enough for the Speex count,
            // which ends at byte 72. A FLAC count of zero matches no branch, so the file gives
            // nothing.
            if (!headerPackets) {
                // The codec's first packet says how many header packets follow.
                const Bytes first = readAt(fd, payload, std::min<std::uint64_t>(payloadSize, 80));
                if (first.compare(0, 7, "\x01vorbis") == 0)
                    headerPackets = 3;
                else if (first.compare(0, 8, "OpusHead") == 0)
                    headerPackets = 2;
                else if (first.size() >= 9 && first.compare(0, 5, "\x7f" "FLAC") == 0
                         && (std::uint8_t(first[7]) | std::uint8_t(first[8])) != 0)
                    headerPackets = 1 + (std::uint64_t(std::uint8_t(first[7])) << 8 | std::uint8_t(first[8]));
                else if (first.size() >= 72 && first.compare(0, 8, "Speex   ") == 0)
                    headerPackets = 2 + le32(first, 68);
                else
                    return std::nullopt;
            }
            std::uint64_t offset = payload;
            // A segment shorter than 255 ends a packet, so 600 bytes are stored as 255, 255, 90
            // and 510 bytes as 255, 255, 0. A packet that runs on into the next page stays
            // uncounted until its last segment, and so packetsDone has to outlive the page.
            for (char lacing : table) {
                const std::uint64_t length = std::uint8_t(lacing);
                if (packetsDone >= *headerPackets && length > 0) {
                    // Joins segments that touch; without this there would be a range for every 255
                    // bytes or fewer.
                    if (!ranges.empty() && ranges.back().first + ranges.back().second == offset)
                        ranges.back().second += length;
                    else
                        ranges.emplace_back(offset, length);
                }
                offset += length;
                if (length < 255)
                    ++packetsDone;
            }
        }
        at = payload + payloadSize;
    }
    if (!headerPackets)
        return std::nullopt;
    return ranges;
}

// RIFF (little-endian sizes) and IFF (big-endian) chunks: the chunks that
// describe (format) and hold (samples) the samples. A samples chunk whose
// size is unknown (0 or 0xFFFFFFFF, as a stream written to a pipe leaves it)
// or runs past the end of the file holds the rest of the file: readers take
// it so.
std::optional<AudioRanges> chunkRanges(int fd, bool bigEndian, const char *format, const char *samples)
{
    const std::uint64_t size = sizeOf(fd);
    AudioRanges ranges;
    // The first chunk follows the 12 bytes of the form's identifier, size and type.
    std::uint64_t at = 12;
    while (at + 8 <= size) {
        const Bytes header = readAt(fd, at, 8);
        if (header.size() < 8)
            return std::nullopt;
        const std::uint64_t chunkSize = bigEndian ? be32(header, 4) : le32(header, 4);
        const std::uint64_t available = size - at - 8;
        if (header.compare(0, 4, samples) == 0 && chunkLengthUnknown(chunkSize, available)) {
            ranges.emplace_back(at, size - at);
            break;
        }
        // The range takes in the chunk's 8-byte header, so a changed declared size shows up as a
        // difference too. A format chunk cut off by the end of the file counts as far as it goes.
        if (header.compare(0, 4, format) == 0 || header.compare(0, 4, samples) == 0)
            ranges.emplace_back(at, 8 + std::min(chunkSize, available));
        // Chunks start at even offsets: one of 5 bytes takes 8 + 5 + 1 = 14. The padding byte is
        // not part of the range.
        at += 8 + chunkSize + (chunkSize & 1);
    }
    if (ranges.empty())
        return std::nullopt;
    return ranges;
}

// The header object states its whole size at byte 16, and all that follows it up to the end of the
// file is taken as audio.
std::optional<AudioRanges> asfRanges(int fd)
{
    static const char headerGuid[] = "\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C";
    const Bytes header = readAt(fd, 0, 24);
    if (header.size() < 24 || std::memcmp(header.data(), headerGuid, 16) != 0)
        return std::nullopt;
    const std::uint64_t headerSize = le64(header, 16);
    const std::uint64_t size = sizeOf(fd);
    if (headerSize >= size)
        return std::nullopt;
    return AudioRanges{{headerSize, size - headerSize}};
}

} // namespace

std::optional<AudioRanges> audioRanges(int fd, Container container)
{
    switch (container) {
    case Container::Flac:
        return flacRanges(fd);
    case Container::Mpeg:
        return taggedStreamRanges(fd);
    case Container::Mp4:
        return mp4Ranges(fd);
    case Container::Ogg:
        return oggRanges(fd);
    case Container::Wav:
        if (readAt(fd, 0, 4) != "RIFF" || readAt(fd, 8, 4) != "WAVE")
            return std::nullopt;
        return chunkRanges(fd, false, "fmt ", "data");
    case Container::Aiff:
        if (readAt(fd, 0, 4) != "FORM")
            return std::nullopt;
        return chunkRanges(fd, true, "COMM", "SSND");
    case Container::Asf:
        return asfRanges(fd);
    case Container::Unknown:
        break;
    }
    return std::nullopt;
}

// Differing totals settle the answer without reading. Otherwise each round compares as many bytes
// as both current ranges still have, up to kChunk: one range of 100 against ranges of 40 and 60
// takes a round of 40 and one of 60.
bool sameAudioBytes(int a, const AudioRanges &rangesA, int b, const AudioRanges &rangesB)
{
    const auto total = [](const AudioRanges &ranges) {
        std::uint64_t sum = 0;
        for (const auto &range : ranges)
            sum += range.second;
        return sum;
    };
    if (total(rangesA) != total(rangesB))
        return false;
    // Walks both lists of ranges side by side.
    constexpr std::uint64_t kChunk = 1 << 20;
    std::size_t ia = 0, ib = 0;
    std::uint64_t usedA = 0, usedB = 0;
    while (ia < rangesA.size() && ib < rangesB.size()) {
        const std::uint64_t n = std::min({kChunk, rangesA[ia].second - usedA, rangesB[ib].second - usedB});
        if (n > 0) {
            const Bytes x = readAt(a, rangesA[ia].first + usedA, std::size_t(n));
            const Bytes y = readAt(b, rangesB[ib].first + usedB, std::size_t(n));
            // The size is checked as well because two reads cut short at the same length would
            // otherwise compare equal.
            if (x.size() != n || x != y)
                return false;
        }
        usedA += n;
        usedB += n;
        // Also moves past empty ranges, for which n is 0 and nothing was read.
        if (usedA == rangesA[ia].second) {
            ++ia;
            usedA = 0;
        }
        if (ib < rangesB.size() && usedB == rangesB[ib].second) {
            ++ib;
            usedB = 0;
        }
    }
    return true;
}

} // namespace tags::helper
