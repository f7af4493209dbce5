#pragma once

#include "medialibrary/library/file_system_media_library.h"
#include "tags/pooled_tag_reader.h"

#include <QList>
#include <QPromise>
#include <QSet>

#include <optional>

namespace medialibrary::testing {

// One observed value of the progress fields.
struct ProgressRecord
{
    std::optional<qint64> done;
    qint64 total = 0;
    bool refreshing = false;
    bool operator==(const ProgressRecord &) const = default;
};

// A file-system library that reads tags through a pool of TagLib readers, as
// the application's library does, and records what its listeners would see.
class TagReadingLibrary : public FileSystemMediaLibrary
{
public:
    explicit TagReadingLibrary(const FileSystemMediaLibraryOptions &options, int readers = 2);
    ~TagReadingLibrary() override;

    QCoro::Task<> notify() override;

    // Every progress value seen by a notification, repeats dropped.
    QList<ProgressRecord> progressSeen;
    int notifications = 0;
    // Reads of these files fail as a reader that ran out of time fails
    // (with timeOutOnce, only their first read).
    QSet<QString> timeOutFor;
    bool timeOutOnce = false;
    // Reads after the first readsBeforeHold wait until release() (a negative
    // count holds nothing).
    qsizetype readsBeforeHold = -1;
    void release();
    // Every file handed to parse(), in order, and the time-out it was given.
    QStringList parsed;
    QList<std::chrono::milliseconds> timeouts;

    // Waits (spinning the event loop) until no scan runs.
    bool waitForScan(int timeoutMs = 60000);
    QCoro::Task<> dispose();

protected:
    QCoro::Task<Track> parse(QString uri, QString coverFile, std::chrono::milliseconds timeout) override;
    QStringList splitAlbumArtist(const QString &text) const override;

private:
    tags::PooledTagReader m_pool;
    QPromise<void> m_hold;
};

// Makes every TagReader of the process read through TagLib.
void useTagLibReader();

// The library track of a tag record.
Track toTrack(const tags::Tags &tags);

} // namespace medialibrary::testing
