#pragma once

#include "tags/helper_protocol.h"

#include <taglib/fileref.h>
#include <taglib/tfilestream.h>
#include <taglib/tiostream.h>

#include <memory>
#include <string>

namespace tags::helper {

// A TagLib stream whose bytes can be moved to another file of the same
// content: TagLib keeps its offsets, and its next write goes to the other
// file. It keeps the name it was made with, so that TagLib recognises the
// file type by the original name whichever file it reads.
class SwitchableStream : public TagLib::IOStream
{
public:
    SwitchableStream(std::string name, std::unique_ptr<TagLib::FileStream> target);

    // Puts another file in place of the current one; returns the old one.
    std::unique_ptr<TagLib::FileStream> swap(std::unique_ptr<TagLib::FileStream> target);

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
    std::string m_name;
    std::unique_ptr<TagLib::FileStream> m_target;
};

// One file the helper holds open: TagLib's view of it over its stream.
class OpenFile
{
public:
    // Opens path (for writing when the system allows it); null when TagLib
    // cannot read it.
    static std::unique_ptr<OpenFile> open(const std::string &path);
    ~OpenFile();

    // False when the file no longer opened after a save.
    bool valid() const { return m_ref != nullptr; }
    TagLib::File *file() const { return m_ref->file(); }

    struct Saved {
        Status status = Status::Ok;
        std::string message;
    };
    // Writes the changes so that the file is never left half written, even
    // when this process dies at any moment: copies the file to a sibling in
    // the same folder (same mode and owner), lets TagLib save into the copy,
    // closes it, checks that it reads back with the same tags and audio
    // length, flushes it to the disk, renames it over the file and flushes
    // the folder. Only then does it answer Ok; the file is then opened again
    // as it now is. A failed save leaves the file as it was and deletes the
    // copy; when TagLib had begun writing, the file is opened again as it is
    // on disk and the unsaved changes are dropped. ReadOnly when the file or
    // its folder does not let us write.
    Saved save();

private:
    OpenFile() = default;
    // Opens m_path again; false when TagLib no longer reads it.
    bool reopen();

    std::string m_path;
    // The stream outlives TagLib's file object, which reads through it.
    std::unique_ptr<SwitchableStream> m_stream;
    std::unique_ptr<TagLib::FileRef> m_ref;
};

} // namespace tags::helper
