/*
 * Gives TagLib a file stream in which a failed system call cannot go unnoticed. The TagLib calls
 * work on m_position and end in readAt, writeAt or truncate, which report to fail; fail keeps the
 * first error, and from then on nothing more is written. Inserting and removing shift the rest of
 * the file in place through move. A caller that writes has to end with finish, since errors of the
 * flush and the close show only there.
 */
#include "tags/helper/checked_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tags::helper {
namespace {

// Bounds the memory that move needs, whatever the size of the file.
constexpr long kChunk = 4L << 20;

} // namespace

CheckedStream::CheckedStream(std::string name, int fd, bool writable)
    : m_name(std::move(name)), m_fd(fd), m_writable(writable)
{
}

// Closes what finish has not closed; an error here is lost.
CheckedStream::~CheckedStream()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

CheckedStream *CheckedStream::open(const std::string &path, bool writable)
{
    const int fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY);
    // The caller owns the stream, and gets one even when the open failed: its descriptor is then
    // -1, while error() stays 0.
    return new CheckedStream(path, fd, writable);
}

std::string CheckedStream::failure() const
{
    if (!m_error)
        return {};
    return std::string(m_failedStep) + ": " + std::strerror(m_error);
}

void CheckedStream::fail(const char *what, int error)
{
    if (m_error)
        return;
    // An error of 0 would read as no failure at all, so EIO stands in for it.
    m_error = error ? error : EIO;
    m_failedStep = what;
}

// Can be called again: once the descriptor is gone, it only repeats the result.
bool CheckedStream::finish()
{
    if (m_fd < 0)
        return !failed();
    if (m_writable && ::fsync(m_fd) != 0)
        fail("flush", errno);
    // The member is cleared before the result is known, so the destructor cannot close the same
    // number again after another file may have received it.
    if (::close(std::exchange(m_fd, -1)) != 0)
        fail("close", errno);
    return !failed();
}

TagLib::FileName CheckedStream::name() const { return m_name.c_str(); }

// Reads on until size bytes are there, as pread may deliver fewer at a time. The end of the file
// is no failure here; callers compare the count.
long CheckedStream::readAt(char *data, unsigned long size, long offset)
{
    unsigned long done = 0;
    while (done < size) {
        const auto n = ::pread(m_fd, data + done, size - done, offset + long(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            fail("read", errno);
            break;
        }
        if (n == 0)
            break;
        done += std::size_t(n);
    }
    return long(done);
}

bool CheckedStream::writeAt(const char *data, unsigned long size, long offset)
{
    if (failed())
        return false;
    if (!m_writable || m_fd < 0) {
        fail("write", EBADF);
        return false;
    }
    unsigned long done = 0;
    while (done < size) {
        const auto n = ::pwrite(m_fd, data + done, size - done, offset + long(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that takes nothing without a reason: the disk is full.
            fail("write", n < 0 ? errno : ENOSPC);
            return false;
        }
        done += std::size_t(n);
    }
    return true;
}

// The length is cut to what the file still has before the buffer is made, so a huge length from a
// damaged file costs no memory. At position 900 of 1000, asking for 4096 gives 100 bytes.
TagLib::ByteVector CheckedStream::readBlock(unsigned long length)
{
    if (m_fd < 0 || length == 0)
        return {};
    const long size = this->length();
    const long available = std::max(0L, size - m_position);
    const auto wanted = std::min<unsigned long>(length, static_cast<unsigned long>(available));
    TagLib::ByteVector block(static_cast<unsigned int>(wanted), '\0');
    const long got = readAt(block.data(), wanted, m_position);
    block.resize(static_cast<unsigned int>(got));
    m_position += got;
    return block;
}

void CheckedStream::writeBlock(const TagLib::ByteVector &data)
{
    if (writeAt(data.data(), data.size(), m_position))
        m_position += long(data.size());
}

// Source and target may overlap, so the direction decides which chunk goes first. Moving 10 MiB up
// by 1 MiB copies the parts 6 to 10, 2 to 6 and 0 to 2 MiB, in that order.
bool CheckedStream::move(long from, long end, long to)
{
    if (from == to || end <= from)
        return !failed();
    std::vector<char> buffer(std::size_t(std::min(kChunk, end - from)));
    if (to > from) {
        // Towards the end: the last chunk first, so that nothing is
        // overwritten before it was read.
        long chunkEnd = end;
        while (chunkEnd > from && !failed()) {
            const long n = std::min(kChunk, chunkEnd - from);
            const long start = chunkEnd - n;
            // The range lies within the file, so a short read is a failure here. If readAt has
            // already recorded a reason, that one stays.
            if (readAt(buffer.data(), std::size_t(n), start) != n) {
                fail("read", EIO);
                break;
            }
            writeAt(buffer.data(), std::size_t(n), start + (to - from));
            chunkEnd = start;
        }
    } else {
        long chunkStart = from;
        while (chunkStart < end && !failed()) {
            const long n = std::min(kChunk, end - chunkStart);
            if (readAt(buffer.data(), std::size_t(n), chunkStart) != n) {
                fail("read", EIO);
                break;
            }
            writeAt(buffer.data(), std::size_t(n), chunkStart - (from - to));
            chunkStart += n;
        }
    }
    return !failed();
}

// Overwrites replace bytes at start with data, and makes the file longer or shorter by the
// difference.
void CheckedStream::insert(const TagLib::ByteVector &data, unsigned long start, unsigned long replace)
{
    if (failed())
        return;
    const long at = long(start);
    const long size = long(data.size());
    const long replaced = long(replace);
    if (size == replaced) {
        writeAt(data.data(), data.size(), at);
    } else if (size < replaced) {
        if (writeAt(data.data(), data.size(), at))
            removeBlock(static_cast<unsigned long>(at + size), static_cast<unsigned long>(replaced - size));
    } else {
        // The tail has to move before the data is written over its old place. Putting 30 bytes for
        // 10 at offset 100 of a 500-byte file moves 110 to 500 up to 130, then writes at 100; if
        // the move fails, the data is not written.
        const long end = length();
        if (move(std::min(at + replaced, end), end, std::min(at + replaced, end) + (size - replaced)))
            writeAt(data.data(), data.size(), at);
    }
    m_position = at + size;
}

void CheckedStream::removeBlock(unsigned long start, unsigned long length)
{
    if (failed())
        return;
    const long end = this->length();
    const long at = long(start);
    if (at >= end || length == 0)
        return;
    const long removed = std::min(long(length), end - at);
    // Cuts the file only once the tail has been copied down, or the tail's last bytes would be
    // lost.
    if (move(at + removed, end, at))
        truncate(end - removed);
    m_position = at;
}

bool CheckedStream::readOnly() const { return !m_writable; }
bool CheckedStream::isOpen() const { return m_fd >= 0; }

void CheckedStream::seek(long offset, Position p)
{
    long base = 0;
    if (p == Current)
        base = m_position;
    else if (p == End)
        base = length();
    // A position past the end is allowed and reads as empty; one before the start becomes 0.
    m_position = std::max(0L, base + offset);
}

// Resets nothing, so a recorded failure outlasts the call.
void CheckedStream::clear() {}
long CheckedStream::tell() const { return m_position; }

long CheckedStream::length()
{
    struct stat info {};
    if (m_fd < 0 || ::fstat(m_fd, &info) != 0)
        return 0;
    return long(info.st_size);
}

void CheckedStream::truncate(long length)
{
    if (failed())
        return;
    // errno is read only if ftruncate ran; a read-only stream fails with EBADF.
    if (!m_writable || ::ftruncate(m_fd, length) != 0)
        fail("truncate", m_writable ? errno : EBADF);
}

} // namespace tags::helper
