#pragma once

// Reading a file's bytes at given places, for the helper's own looks at a
// file's layout (independent of TagLib's parsers).

#include <cerrno>
#include <cstdint>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace tags::helper::bytes {

using Bytes = std::string;

inline std::uint64_t sizeOf(int fd)
{
    struct stat info {};
    return ::fstat(fd, &info) == 0 ? std::uint64_t(info.st_size) : 0;
}

// Up to n bytes at offset (fewer at the end of the file or on an error).
inline Bytes readAt(int fd, std::uint64_t offset, std::size_t n)
{
    Bytes bytes(n, '\0');
    std::size_t done = 0;
    while (done < n) {
        const auto got = ::pread(fd, bytes.data() + done, n - done, off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += std::size_t(got);
    }
    bytes.resize(done);
    return bytes;
}

inline std::uint32_t byteAt(const Bytes &b, std::size_t at) { return std::uint8_t(b[at]); }

inline std::uint32_t be32(const Bytes &b, std::size_t at)
{
    return byteAt(b, at) << 24 | byteAt(b, at + 1) << 16 | byteAt(b, at + 2) << 8 | byteAt(b, at + 3);
}
inline std::uint32_t be24(const Bytes &b, std::size_t at)
{
    return byteAt(b, at) << 16 | byteAt(b, at + 1) << 8 | byteAt(b, at + 2);
}
inline std::uint32_t le32(const Bytes &b, std::size_t at)
{
    return byteAt(b, at) | byteAt(b, at + 1) << 8 | byteAt(b, at + 2) << 16 | byteAt(b, at + 3) << 24;
}
inline std::uint64_t be64(const Bytes &b, std::size_t at) { return std::uint64_t(be32(b, at)) << 32 | be32(b, at + 4); }
inline std::uint64_t le64(const Bytes &b, std::size_t at) { return std::uint64_t(le32(b, at + 4)) << 32 | le32(b, at); }

// A 28-bit "syncsafe" integer of four bytes of seven bits each.
inline std::uint32_t syncsafe32(const Bytes &b, std::size_t at)
{
    return (byteAt(b, at) & 0x7f) << 21 | (byteAt(b, at + 1) & 0x7f) << 14 | (byteAt(b, at + 2) & 0x7f) << 7
        | (byteAt(b, at + 3) & 0x7f);
}

// The offset after the ID3v2 tags at the start of the file.
inline std::uint64_t afterLeadingId3(int fd)
{
    std::uint64_t at = 0;
    for (;;) {
        const Bytes header = readAt(fd, at, 10);
        if (header.size() < 10 || header.compare(0, 3, "ID3") != 0)
            return at;
        at += 10 + syncsafe32(header, 6) + ((byteAt(header, 5) & 0x10) ? 10 : 0);
    }
}

// Whether a WAV or AIFF chunk of that declared size, with that many bytes of
// the file after its header, has no known end: a size of 0 with bytes after
// it or of 0xFFFFFFFF (what a program streaming to a pipe writes, as it
// cannot go back to fill it in), or one running past the end of the file.
inline bool chunkLengthUnknown(std::uint64_t declared, std::uint64_t available)
{
    return (declared == 0 && available > 0) || declared == 0xFFFFFFFFu || declared > available;
}

} // namespace tags::helper::bytes
