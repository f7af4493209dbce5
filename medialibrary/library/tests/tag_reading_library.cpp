/*
 * A library for tests that reads tags through a reader pool while recording notifications and
 * parse requests. A test can make chosen addresses time out, or hold parsing after a number of
 * requests until release() is called, and waitForScan() runs the event loop meanwhile.
 */
#include "medialibrary/library/tests/tag_reading_library.h"

#include "platform/async.h"
#include "tags/taglib_tag_reader.h"
#include "tags/tag_reader.h"

#include <QDeadlineTimer>
#include <QCoreApplication>
#include <QCoroFuture>

namespace medialibrary::testing {

void useTagLibReader()
{
    tags::platformTagReaderFactory = &tags::platformTagReaderFactoryImpl;
}

Track toTrack(const tags::Tags &tags)
{
    Track::Fields fields;
    fields.uri = tags.uri;
    fields.title = tags.title;
    fields.album = tags.album;
    fields.albumArtist = tags.albumArtist;
    fields.discNumber = tags.discNumber;
    fields.trackNumber = tags.trackNumber;
    fields.albumLength = tags.albumLength;
    fields.year = tags.year;
    fields.lyrics = tags.lyrics;
    fields.duration = tags.duration;
    fields.bitrate = tags.bitrate;
    fields.timestamp = tags.timestamp;
    fields.artists = tags.artists;
    fields.genres = tags.genres;
    return Track(std::move(fields));
}

// The comma expression sets the reader factory before m_pool is constructed; in the constructor's
// body it would come too late for that.
TagReadingLibrary::TagReadingLibrary(const FileSystemMediaLibraryOptions &options, int readers)
    : FileSystemMediaLibrary(options)
    , m_pool((useTagLibReader(), readers))
{
    m_hold.start();
}

TagReadingLibrary::~TagReadingLibrary()
{
    release();
}

void TagReadingLibrary::release()
{
    // The check lets release() run more than once, as it does when dispose() is followed by the
    // destructor.
    if (!m_hold.future().isFinished())
        m_hold.finish();
}

QCoro::Task<> TagReadingLibrary::notify()
{
    ++notifications;
    const ProgressRecord record{done(), total(), refreshing()};
    // Repeats are left out: three calls with equal progress add 3 to notifications but one record
    // here.
    if (progressSeen.isEmpty() || !(progressSeen.last() == record))
        progressSeen.append(record);
    co_return;
}

QCoro::Task<Track> TagReadingLibrary::parse(QString uri, QString coverFile, std::chrono::milliseconds timeout)
{
    parsed << uri;
    timeouts << timeout;
    if (timeOutFor.contains(uri)) {
        // Forgetting the address lets a second request for it go through.
        if (timeOutOnce)
            timeOutFor.remove(uri);
        throw platform::TimeoutError();
    }
    // parsed already counts this request, timed-out ones included: with readsBeforeHold at 2 the
    // third waits, and a negative value turns holding off.
    if (readsBeforeHold >= 0 && parsed.size() > readsBeforeHold) {
        QFuture<void> held = m_hold.future();
        co_await held;
    }
    const std::optional<QString> cover = coverFile;
    const tags::Tags tags = co_await m_pool.parse(uri, cover, timeout);
    co_return toTrack(tags);
}

QStringList TagReadingLibrary::splitAlbumArtist(const QString &text) const
{
    return m_pool.reader(0).platformReader().splitTagValue(text);
}

bool TagReadingLibrary::waitForScan(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // Coroutines resumed by the event loop can only advance while events are processed, so this
    // must not simply sleep.
    while (scanning() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return !scanning();
}

QCoro::Task<> TagReadingLibrary::dispose()
{
    // Released first so that no parse is still held while the library closes; the pool that serves
    // them goes last.
    release();
    co_await close();
    co_await m_pool.dispose();
}

} // namespace medialibrary::testing
