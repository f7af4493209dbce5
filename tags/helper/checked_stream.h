#pragma once

#include <taglib/tiostream.h>

#include <string>

namespace tags::helper {

// A TagLib stream over a file descriptor that notices every failed read,
// write, truncation, flush and close. TagLib's own file stream does not:
// a short write on a full disk leaves a damaged file and TagLib reports a
// successful save. Once a write fails, later writes are skipped and the
// first failure stays readable through failure(); reads past the end give
// what is there, as TagLib expects.
class CheckedStream : public TagLib::IOStream
{
public:
    // Takes the descriptor over; writable tells whether writes are allowed.
    CheckedStream(std::string name, int fd, bool writable);
    ~CheckedStream() override;

    // Opens path for reading (and writing with writable); check isOpen().
    static CheckedStream *open(const std::string &path, bool writable);

    int descriptor() const { return m_fd; }
    bool failed() const { return m_error != 0; }
    // errno of the first failure, 0 when none.
    int error() const { return m_error; }
    // What failed first ("write", "truncate", ...) and the system's reason.
    std::string failure() const;

    // Flushes the written bytes to the disk and closes the descriptor; false
    // (failure() says why) when this or an earlier step failed.
    bool finish();

    TagLib::FileName name() const override;
    TagLib::ByteVector readBlock(unsigned long length) override;
    void writeBlock(const TagLib::ByteVector &data) override;
    void insert(const TagLib::ByteVector &data, unsigned long start = 0, unsigned long replace = 0) override;
    void removeBlock(unsigned long start = 0, unsigned long length = 0) override;
    bool readOnly() const override;
    bool isOpen() const override;
    void seek(long offset, Position p = Beginning) override;
    void clear() override;
    long tell() const override;
    long length() override;
    void truncate(long length) override;

private:
    void fail(const char *what, int error);
    // Reads up to size bytes at offset; the count read (less at the end).
    long readAt(char *data, unsigned long size, long offset);
    bool writeAt(const char *data, unsigned long size, long offset);
    // Moves the bytes from [from, end) to start at to, in chunks, going
    // backwards when the block moves towards the end.
    bool move(long from, long end, long to);

    std::string m_name;
    int m_fd = -1;
    bool m_writable = false;
    long m_position = 0;
    int m_error = 0;
    const char *m_failedStep = "";
};

} // namespace tags::helper
