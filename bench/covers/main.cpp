// Cover figures: the cost of cover() over the keys of a real library
// database, and how fast the image provider gets 60 large JPEGs ready at a
// display size, with the longest pause of the event loop meanwhile.
#include "app/utils/covers/cover_image_provider.h"
#include "app/utils/covers/cover_resolver.h"
#include "medialibrary/src/impl/filesystem/database.h"
#include "medialibrary/src/models/track.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QQuickTextureFactory>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <cstdio>
#include <ctime>

using medialibrary::Track;

namespace {

// Takes two measurements with one CoverResolver. Generated tracks first go through a temporary
// database, and cover() is timed twice over the tracks read back. Then JPEGs are drawn and
// registered as subjects, and CoverImageProvider is asked for them by the ids cut from the
// resolver's addresses. main() pumps the event loop itself: finished pictures are counted there,
// while a 1 ms timer on the same thread measures the gaps between its ticks. The exit code tells
// whether a picture failed, not whether the figures are good.
QList<Track> generate(int count)
{
    QList<Track> tracks;
    tracks.reserve(count);
    for (int i = 0; i < count; ++i) {
        Track::Fields f;
        f.uri = QStringLiteral("/music/Artist %1/Album %2/%3 - Track %4.flac").arg(i % 700).arg(i / 12).arg(i % 12).arg(i);
        f.title = QStringLiteral("Track %1").arg(i);
        f.album = QStringLiteral("Album %1").arg(i / 12);
        f.albumArtist = QStringLiteral("Artist %1").arg(i % 700);
        f.artists = {f.albumArtist};
        f.genres = {QStringLiteral("Genre %1").arg(i % 40)};
        f.year = 1960 + i % 60;
        f.timestamp = QDateTime::fromSecsSinceEpoch(1500000000 + i);
        tracks.append(Track(std::move(f)));
    }
    return tracks;
}

// Returns the tracks as the database gives them back, not the generated ones, so that cover()
// later works on stored values.
QCoro::Task<QList<Track>> loadTracks(QString folder, int count)
{
    medialibrary::Database database(folder);
    const QList<Track> tracks = generate(count);
    // For 100,000 tracks this makes ten batches, at offsets 0 to 90,000. mid() cuts the last one
    // short when count is not a multiple of 10,000.
    for (int offset = 0; offset < count; offset += 10000) {
        auto batch = database.insertTracks(tracks.mid(offset, 10000));
        co_await std::move(batch);
    }
    QList<Track> stored = co_await database.selectTracks(true, true, false, false);
    co_await database.close();
    co_return stored;
}

// The picture depends on the seed alone. Seeds 0 to 59 give start hues 0 to 354 in steps of 6, so
// no two files share a gradient; seed 10 runs from hue 60 to hue 210.
void writeJpeg(const QString &path, int seed)
{
    QImage image(1500, 1500, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 1500, 1500);
    gradient.setColorAt(0, QColor::fromHsv(seed * 6 % 360, 200, 230));
    gradient.setColorAt(1, QColor::fromHsv((seed * 6 + 150) % 360, 180, 90));
    painter.fillRect(image.rect(), gradient);
    // The corner stays below 1400 both ways, so each 100-pixel square lies inside the image, and i
    // * 9 reaches at most 351, within the hue range of fromHsv().
    for (int i = 0; i < 40; ++i)
        painter.fillRect((seed * 37 + i * 53) % 1400, (i * 97) % 1400, 100, 100, QColor::fromHsv(i * 9, 255, 255));
    // Painting has to end before the image is saved.
    painter.end();
    image.save(path, "JPG", 90);
}

// CPU time of the calling thread, in nanoseconds.
qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // Widened before the multiplication, so the seconds cannot overflow a narrower type: 2 s and 5
    // ns give 2000000005.
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const int count = 100000;

    QElapsedTimer timer;
    timer.start();
    QList<Track> tracks;
    bool loaded = false;
    auto load = [&]() -> QCoro::Task<> {
        tracks = co_await loadTracks(dir.path(), count);
        loaded = true;
    };
    // The coroutine runs at once up to its first suspension. The loop below then delivers the
    // events that resume it, since exec() is not used in this program, and sleeps while there are
    // none.
    auto loading = load();
    while (!loaded)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    std::printf("library database of %lld tracks written and read in %lld ms\n", qint64(tracks.size()),
                timer.elapsed());

    CoverResolver resolver(nullptr);
    // cover() for every track: the key, the registered look-up, the address.
    // Wall time, and the thread's CPU time (what a loaded machine leaves out).
    timer.restart();
    qint64 cpu = threadCpuNs();
    // Adding up and printing the lengths uses each result, so the calls cannot be dropped as work
    // without effect.
    qint64 length = 0;
    for (const Track &track : std::as_const(tracks))
        length += resolver.cover(&track).size();
    const qint64 firstNs = timer.nsecsElapsed();
    const qint64 firstCpuNs = threadCpuNs() - cpu;
    timer.restart();
    cpu = threadCpuNs();
    // The same tracks and the same resolver again: this pass measures keys it has already met.
    for (const Track &track : std::as_const(tracks))
        length += resolver.cover(&track).size();
    const qint64 againNs = timer.nsecsElapsed();
    const qint64 againCpuNs = threadCpuNs() - cpu;
    const double calls = double(tracks.size());
    // Nanoseconds over 1000 and over the number of calls: 150,000,000 ns for 100,000 calls print
    // as 1.50 us.
    std::printf("cover() for %lld keys: %.2f us a call first, %.2f us a call again (thread CPU %.2f and %.2f us; "
                "%lld characters)\n",
                qint64(tracks.size()), firstNs / 1000.0 / calls, againNs / 1000.0 / calls, firstCpuNs / 1000.0 / calls,
                againCpuNs / 1000.0 / calls, length);

    // 60 distinct 1500x1500 JPEGs, shown at 296 px.
    const int pictures = 60;
    QStringList ids;
    for (int i = 0; i < pictures; ++i) {
        const QString file = dir.filePath(QStringLiteral("cover%1.jpg").arg(i));
        writeJpeg(file, i);
        CoverSubject subject;
        subject.key = QStringLiteral("picture-%1").arg(i);
        // Both look-ups hold their own copy of the path, as they may be called after this pass of
        // the loop has ended.
        subject.getFile = [file]() -> QCoro::Task<std::optional<QString>> { co_return file; };
        subject.getFallbackFile = [file]() -> QCoro::Task<QString> { co_return file; };
        const QString address = resolver.cover(subject);
        // A QML image provider is given only the part of the address after its own name, so the
        // prefix is cut off here.
        ids << address.mid(QStringLiteral("image://cover/").size());
    }
    CoverImageProvider provider(&resolver);
    int done = 0;
    int failed = 0;
    qint64 longestPause = 0;
    // The GUI thread's own work in the longest pause (the rest is time the
    // system gave to other threads and processes), and the most work seen
    // in any one pause.
    qint64 longestPauseCpu = 0;
    qint64 mostWork = 0;
    qint64 cpuAtTick = threadCpuNs();
    QElapsedTimer tick;
    tick.start();
    QTimer watch;
    watch.setTimerType(Qt::PreciseTimer);
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // The gap includes the timer's own interval, so an idle loop shows about 1 ms, not 0.
        const qint64 pause = tick.nsecsElapsed();
        const qint64 cpu = threadCpuNs() - cpuAtTick;
        if (pause > longestPause) {
            longestPause = pause;
            longestPauseCpu = cpu;
        }
        // Kept apart from the longest pause. After a pause of 8 ms with 1 ms of CPU and one of 5
        // ms with 4 ms, the longest pause is 8, its CPU 1 and the most work 4.
        mostWork = std::max(mostWork, cpu);
        tick.restart();
        cpuAtTick = threadCpuNs();
    });
    watch.start();
    // Started before the requests, so the ready time includes making them, although the pause
    // figures are reset after them.
    timer.restart();
    tick.restart();
    QList<QQuickImageResponse *> responses;
    for (const QString &id : std::as_const(ids)) {
        QQuickImageResponse *response = provider.requestImageResponse(id, QSize(296, 296));
        responses << response;
        // The queued connection runs the handler on the GUI thread from the event loop, whichever
        // thread finishes the picture, so the two counters need no lock.
        QObject::connect(response, &QQuickImageResponse::finished, &app, [&, response] {
            ++done;
            // The caller owns the factory it gets from textureFactory().
            std::unique_ptr<QQuickTextureFactory> texture(response->textureFactory());
            if (!response->errorString().isEmpty() || !texture || texture->image().width() != 592)
                ++failed;
        }, Qt::QueuedConnection);
    }
    // The requests themselves come from the toolkit's loader thread; the
    // pauses that count start now.
    tick.restart();
    longestPause = 0;
    longestPauseCpu = 0;
    mostWork = 0;
    cpuAtTick = threadCpuNs();
    // done also counts failed pictures, so a bad one does not keep the loop waiting.
    while (done < pictures)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const qint64 readyMs = timer.elapsed();
    watch.stop();
    std::printf("%d JPEGs of 1500x1500 ready at 296 px (decoded at 592 px): %lld ms, %d failed\n", pictures, readyMs,
                failed);
    std::printf("event loop: longest pause %.2f ms (GUI-thread CPU in it %.2f ms), most GUI-thread work between "
                "two ticks %.2f ms (%d decoding threads, load average counts)\n",
                longestPause / 1e6, longestPauseCpu / 1e6, mostWork / 1e6, QThreadPool::globalInstance()->maxThreadCount());
    // The responses belong to the caller and are deleted only after each has reported that it
    // finished.
    qDeleteAll(responses);
    return failed == 0 ? 0 : 1;
}
