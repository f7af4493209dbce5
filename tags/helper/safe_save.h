#pragma once

#include "tags/helper/audio_content.h"
#include "tags/helper/checked_stream.h"
#include "tags/helper_protocol.h"

#include <taglib/fileref.h>
#include <taglib/tiostream.h>

#include <sys/stat.h>
#include <sys/types.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tags::helper {

// A TagLib stream whose bytes can be moved to another file of the same
// content: TagLib keeps its offsets, and its next write goes to the other
// file. It keeps the name it was made with, so that TagLib recognises the
// file type by the original name whichever file it reads.
class SwitchableStream : public TagLib::IOStream
{
public:
    SwitchableStream(std::string name, std::unique_ptr<CheckedStream> target);

    // Puts another file in place of the current one; returns the old one.
    std::unique_ptr<CheckedStream> swap(std::unique_ptr<CheckedStream> target);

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
    std::unique_ptr<CheckedStream> m_target;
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

    // A property the user set or removed since the file was last read
    // ("PICTURE" for the pictures): a save may change its frames, items and
    // ID3v1 field.
    void noteChanged(const std::string &key) { m_changedKeys.insert(key); }
    // Sets the property to values (none: removes it) and notes it changed;
    // false, with nothing changed, when the file's tag does not take it
    // (a key it cannot store, or not that many values).
    bool setProperty(const std::string &key, const StringList &values);
    // Replaces the pictures with this one and notes them changed; the
    // reason (possibly empty) when the file does not take it.
    std::optional<std::string> setCover(const Picture &picture);

    struct Saved {
        Status status = Status::Ok;
        std::string message;
        // With Ok: the ID3v2 frames that ID3v2.4 has no place for, dropped.
        std::vector<std::string> droppedFrames;
        // From check(), with Ok: the saves that would be refused.
        SaveScope scope = SaveScope::None;
    };
    // Writes the changes so that the file is never left half written, even
    // when this process dies at any moment or the disk fills up: copies the
    // file to a sibling in the same folder (same mode and owner), lets TagLib
    // save into the copy through a stream that checks every write, flushes
    // and closes it (checked too), checks that it reads back with the same
    // tags, the same audio bytes and the same audio length, renames it over
    // the file and flushes the folder. Only then does it answer Ok; the file
    // is then opened again as it now is. A failed save leaves the file as it
    // was and deletes the copy; when TagLib had begun writing, the file is
    // opened again as it is on disk and the unsaved changes are dropped.
    // ReadOnly when the file or its folder does not let us write; DiskFull
    // when the disk (or the user's quota) has no room for the copy; Changed
    // when the file on disk is no longer the one that was read (another
    // program wrote or replaced it): TagLib's positions would not fit it.
    // UnreadTags, before anything is written, when the file holds tags that
    // TagLib does not read (a save would write the tag without them) or more
    // tag blocks than it keeps (see unreadTags()), and
    // after the copy is written when its ID3v1 tag lacks a value the user
    // did not change, when a value reads back otherwise than it was written
    // (named, with both values), or when an ID3v2 frame (or an item the property map leaves
    // aside: an MP4 atom, APE item, ASF attribute) of the file as it was
    // opened that belongs to no property the user changed does not come back
    // with the same content; UnknownLength when the audio of a WAV or AIFF
    // file has no recorded end. Frames that ID3v2.4 has no place for go (a
    // save writes ID3v2.4) and are named in the answer; any other value that
    // reads back otherwise than the save meant, or than the file as it was
    // opened showed but for the user's changes, fails the save, named in its
    // message; so does a field of a WAV file's INFO list, compared apart.
    Saved save();

    // What a save of the file as it was read would answer: the looks save()
    // takes before it writes, then, unless they refuse it, save() itself
    // tried on copies in memory (nothing is written to the disk) of a change
    // of the title and of a change of the cover (the file's own picture set
    // again). Refused (UnreadTags, UnknownLength, with the reason) when
    // every save would be; Ok with the scope and the reason when only one of
    // the two would be; Ok when neither. A file that cannot hold a picture,
    // or is too large to be copied into memory, is tried no further than
    // the looks.
    Saved check();

private:
    OpenFile() = default;
    // Why a save would be refused whatever the changes, as save() looks
    // before it writes (UnreadTags, UnknownLength, with the reason); Ok when
    // it would not.
    Saved refusal();
    // save(), or for a trial the same steps into a copy in memory and no
    // further (the file is then read again as it is).
    Saved write(bool trial);
    // refusal() of the file open as fd.
    Saved refusal(int fd);
    // Opens m_path again; false when TagLib no longer reads it.
    bool reopen();

    // What tells the file read apart from a file written since.
    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        struct timespec modified {};
        bool operator==(const Identity &other) const;
    };
    static Identity identityOf(const struct stat &info);

    std::string m_path;
    Identity m_identity;
    Container m_container = Container::Unknown;
    std::set<std::string> m_changedKeys;
    // An MP3's APEv2 tag as a save would write it when it was read: a save
    // writes the tag only when it was changed since.
    std::string m_heldApe;
    // The stream outlives TagLib's file object, which reads through it.
    std::unique_ptr<SwitchableStream> m_stream;
    std::unique_ptr<TagLib::FileRef> m_ref;
};

} // namespace tags::helper
