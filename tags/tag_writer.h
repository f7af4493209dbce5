#pragma once

#include "tags/cover_data.h"
#include "tags/tag_writer_exceptions.h"

#include <QCoroTask>
#include <QMap>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>

namespace tags {

class TagHelper;
namespace helper { class Encoder; }

// Property key to values, as TagLib names them (upper case).
using PropertyMap = QMap<QString, QStringList>;

// Reads and writes the tags and the embedded cover picture of one audio file.
//
// TagLib runs in a helper process: a writer made for a path alone owns a
// helper for its lifetime; a writer made with a helper shares it (the tag
// readers do). The file is opened at construction; operations are sent at
// once and run one at a time, in call order, on that file. Every operation
// first fails with DisposedException after dispose(), then with
// InvalidFileException when the file could not be opened. Nothing is
// written to the audio file until save().
//
// A writer made with a time-out gives the helper that long for each
// operation but save() once the helper reaches it; an operation that takes
// longer kills the helper and fails with platform::TimeoutError.
//
// When the helper process stops (crash, or killed after a time-out), every
// later operation of the writer fails with TagWriterIoException: the open
// file and its unsaved changes went with the process.
//
// Operations are coroutines that keep what they need alive, so a writer
// may be destroyed while they run; destroying it unsaved drops its changes.
// The saves a file takes, as TagWriter::checkSave finds them.
struct SaveCheck {
    enum class Refused {
        None,
        Tags,  // a change of its tags is refused; its cover can be changed
        Cover, // a change of its cover is refused; its tags can be changed
    };
    Refused refused = Refused::None;
    QString reason;
};

class TagWriter
{
public:
    explicit TagWriter(const QString &path);
    TagWriter(const QString &path, std::shared_ptr<TagHelper> helper,
              std::optional<std::chrono::milliseconds> timeout = std::nullopt);
    ~TagWriter();

    TagWriter(const TagWriter &) = delete;
    TagWriter &operator=(const TagWriter &) = delete;

    const QString &path() const { return m_path; }

    // All tag properties, key to values.
    QCoro::Task<PropertyMap> getProperties();
    // Sets key to values; an empty list removes the property. Fails with
    // PropertyRefusedException when the file's tag does not take the key.
    QCoro::Task<> setProperty(QString key, QStringList values);
    // Removes the property; PropertyRefusedException when it stays.
    QCoro::Task<> removeProperty(QString key);
    // The first embedded picture, or none.
    QCoro::Task<std::optional<CoverData>> getCover();
    // Replaces every embedded picture with this one; SetCoverException when
    // the file cannot hold it (unknown picture type, a format the container
    // does not store, a file type without pictures).
    QCoro::Task<> setCover(CoverData cover);
    // Writes the bytes of the first embedded picture to path, through a
    // temporary sibling file. Writes nothing and answers false when the file
    // has no picture.
    QCoro::Task<bool> saveCover(QString path);
    // Removes every embedded picture; RemoveCoverException when some remain.
    QCoro::Task<> removeCover();
    // Writes the changes to the file so that it is never left half written:
    // into a copy beside it (same mode and owner), every write, the flush and
    // the close of which are checked, read back (tags, picture, the audio
    // bytes and length) and renamed over the file; completes only then. A
    // helper killed meanwhile (the program ending) leaves the file as it was.
    // Never timed out; counted in RunningSaves while it runs. Fails with
    // ReadOnlyFileException when the file or its folder cannot be written,
    // DiskFullException when the disk has no room for the copy,
    // FileChangedException when another program changed or replaced the file
    // since it was opened (size, modification time or the file itself),
    // UnreadTagsException when the file holds tags that TagLib does not read
    // (a save would write the tag without them: frames after an empty or
    // damaged ID3v2 frame, a damaged Vorbis comment block or other metadata
    // block of a FLAC file, a damaged comment header of an Ogg Vorbis or Opus
    // file; more tag blocks than TagLib keeps: two ID3v2 tags one after
    // another, two ID3v2 chunks or INFO lists, an Ogg file of several
    // logical streams) or that the saved copy does not read back as they
    // were (named, with the values written and read back),
    // UnknownAudioLengthException when a WAV or AIFF file's audio has no
    // recorded end (written as a stream), else SaveException, the file
    // unchanged in every case. An MP3's ID3v1 tag keeps the fields of the
    // properties not changed byte for byte and takes the changed ones as
    // other taggers write them. ID3v2 frames that ID3v2.4 has no place for
    // (TSIZ, TRDA, RVAD, EQUA, ...) are dropped as the tag is written as
    // ID3v2.4, and named in the save's log line. A WAV file's INFO list
    // takes only the changed properties' fields and keeps its other texts
    // whole. A save that failed once
    // TagLib had begun writing drops the writer's unsaved changes (it holds
    // the file as it is on disk).
    QCoro::Task<> save();
    // What saves of the file as it was opened would answer, found as save()
    // finds it on copies in memory of a change of its tags and of its cover
    // (nothing is written): fails as save() would, with the reason, when
    // every save would be refused (UnreadTagsException or
    // UnknownAudioLengthException); else completes with the saves that
    // would be refused, if any, and why.
    QCoro::Task<SaveCheck> checkSave();
    // Closes the file. A second dispose fails with DisposedException.
    QCoro::Task<> dispose();

private:
    QCoro::Task<std::string> call(helper::Encoder request, bool checkDisposed = true);
    QCoro::Task<std::string> call(helper::Encoder request, bool checkDisposed,
                                  std::optional<std::chrono::milliseconds> timeout);

    QString m_path;
    std::shared_ptr<TagHelper> m_helper;
    std::uint64_t m_generation = 0;
    std::uint32_t m_handle = 0;
    std::optional<std::chrono::milliseconds> m_timeout;
    std::exception_ptr m_startError;
    bool m_disposed = false;
};

} // namespace tags
