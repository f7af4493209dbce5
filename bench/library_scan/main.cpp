// Library scan benchmark: scans generated libraries of 10,000 and 50,000
// files, each from an empty database (files per second, peak resident
// memory, the longest stall of the event loop), rescans each without changes,
// and measures search and look-up latency over 100,000 stored tracks. The
// rate should hold as the library grows.
//
//   bench_library_scan [--files N[,N...]] [--tracks N] [--fixtures DIR] [--work DIR]

#include "medialibrary/library/tests/tag_reading_library.h"
#include "medialibrary/src/impl/filesystem/database.h"

#include <QCoreApplication>
#include "testing/wait_for.h"

#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

using namespace medialibrary;
using medialibrary::testing::TagReadingLibrary;

namespace {

// Measures the longest gap between ticks of a 1 ms timer on the event loop.
class StallMeter : public QObject
{
public:
    StallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
    }
    void start()
    {
        m_longest = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    double stopMs()
    {
        m_timer.stop();
        return double(m_longest) / 1e6;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

// Peak resident memory of this process (the tag helpers are not counted).
long peakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void waitForScan(TagReadingLibrary &library)
{
    while (library.scanning())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

// Hard links of the fixtures under a tree of folders: distinct files for the
// library, no disk space for the copies.
QStringList makeLibrary(const QString &fixtures, const QString &root, int count)
{
    const QStringList names{"tone.flac", "tone.mp3", "tone.m4a", "tone.ogg", "tone.opus", "tone.wav"};
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const QString name = names.at(i % names.size());
        const QString folder = QStringLiteral("%1/artist %2/album %3").arg(root).arg(i / 500).arg(i / 25);
        QDir().mkpath(folder);
        const QString target = QStringLiteral("%1/%2 %3").arg(folder).arg(i, 5, 10, QLatin1Char('0')).arg(name);
        if (::link(QFile::encodeName(QDir(fixtures).filePath(name)).constData(), QFile::encodeName(target).constData()) != 0
            && !QFile::copy(QDir(fixtures).filePath(name), target))
            qFatal("cannot create %s", qPrintable(target));
        files << target;
    }
    return files;
}

QList<Track> syntheticTracks(int count)
{
    static const QStringList words{"love", "night", "river", "dance", "blue", "fire", "golden", "road", "heart",
                                   "summer", "rain", "city", "dream", "shadow", "light", "ocean", "storm", "echo"};
    QList<Track> tracks;
    tracks.reserve(count);
    for (int i = 0; i < count; ++i) {
        Track::Fields f;
        f.uri = QStringLiteral("/music/%1/%2/%3.flac").arg(i / 1000).arg(i / 10).arg(i);
        f.title = QStringLiteral("%1 %2 %3").arg(words.at(i % words.size()), words.at((i / 7) % words.size())).arg(i);
        f.album = QStringLiteral("%1 album %2").arg(words.at((i / 10) % words.size())).arg(i / 10);
        f.albumArtist = QStringLiteral("Artist %1").arg(i / 100);
        f.trackNumber = i % 10 + 1;
        f.year = 1960 + i % 60;
        f.timestamp = QDateTime::fromSecsSinceEpoch(1'500'000'000 + i);
        f.artists = {QStringLiteral("Artist %1").arg(i / 100)};
        f.genres = {words.at(i % 5)};
        tracks.append(Track(std::move(f)));
    }
    return tracks;
}

int readers()
{
    const int processors = QThread::idealThreadCount();
    return processors < 1 ? 2 : std::max(1, std::clamp(processors, 1, 8) / 2);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QList<int> fileCounts{10000, 50000};
    int trackCount = 100000;
    QString fixtures = qEnvironmentVariable("SONARELL_TEST_FIXTURES");
    QString work;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--files")) {
            fileCounts.clear();
            for (const QString &count : args.at(i + 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
                fileCounts << count.toInt();
        }
        else if (args.at(i) == QLatin1String("--tracks"))
            trackCount = args.at(i + 1).toInt();
        else if (args.at(i) == QLatin1String("--fixtures"))
            fixtures = args.at(i + 1);
        else if (args.at(i) == QLatin1String("--work"))
            work = args.at(i + 1);
    }
    if (fixtures.isEmpty() || !QFile::exists(QDir(fixtures).filePath("tone.flac"))) {
        std::fprintf(stderr, "fixtures not found: pass --fixtures DIR (made by testing/make-fixtures.sh)\n");
        return 2;
    }
    QTemporaryDir scratch(work.isEmpty() ? QDir::tempPath() + "/library-scan-XXXXXX" : work + "/library-scan-XXXXXX");
    QElapsedTimer clock;
    const int poolSize = readers();
    QList<QPair<int, double>> rates;

    for (const int fileCount : std::as_const(fileCounts)) {
        const QString music = scratch.filePath(QStringLiteral("music-%1").arg(fileCount));
        clock.start();
        const QStringList files = makeLibrary(fixtures, music, fileCount);
        std::printf("generated %d files in %.1f s\n", int(files.size()), clock.elapsed() / 1000.0);

        // 1. Scan from an empty database.
        FileSystemMediaLibraryOptions options;
        options.cache = scratch.filePath(QStringLiteral("config-%1").arg(fileCount));
        options.directories = {music};
        TagReadingLibrary library(options, poolSize);
        StallMeter stall;
        const long rssBefore = peakRssKiB();
        stall.start();
        clock.restart();
        testsupport::waitFor(library.refresh());
        waitForScan(library);
        const double seconds = clock.elapsed() / 1000.0;
        const double longestStall = stall.stopMs();
        std::printf("scan of %d files (%d tag readers): %.2f s, %.0f files/s, %d tracks stored\n", int(files.size()),
                    poolSize, seconds, files.size() / seconds, int(library.tracks().size()));
        rates.append({int(files.size()), files.size() / seconds});
        std::printf("  peak RSS: %.1f MiB (before the scan %.1f MiB)\n", peakRssKiB() / 1024.0, rssBefore / 1024.0);
        std::printf("  longest event-loop stall during the scan: %.1f ms\n", longestStall);

        // 2. Rescan without changes.
        stall.start();
        clock.restart();
        testsupport::waitFor(library.refresh());
        waitForScan(library);
        std::printf("no-change rescan: %.3f s (longest stall %.1f ms), %d files read again\n",
                    clock.elapsed() / 1000.0, stall.stopMs(), int(library.parsed.size() - files.size()));
        testsupport::waitFor(library.dispose());
    }
    for (const auto &[count, rate] : std::as_const(rates))
        std::printf("scan rate with %6d files: %.0f files/s\n", count, rate);

    // 3. Search and look-ups over many stored tracks.
    {
        FileSystemMediaLibraryOptions options;
        options.cache = scratch.filePath("big");
        QDir().mkpath(options.cache);
        TagReadingLibrary library(options, 1);
        clock.restart();
        testsupport::waitFor(library.database().insertTracks(syntheticTracks(trackCount)));
        std::printf("stored %d synthetic tracks in %.1f s\n", trackCount, clock.elapsed() / 1000.0);
        StallMeter stall;
        stall.start();
        clock.restart();
        testsupport::waitFor(library.populate());
        std::printf("reload of %d tracks: %.2f s (longest stall %.1f ms); %d albums, %d artists, %d genres\n",
                    int(library.tracks().size()), clock.elapsed() / 1000.0, stall.stopMs(),
                    int(library.albums().size()), int(library.artists().size()), int(library.genres().size()));

        const QStringList queries{"l", "lo", "lov", "love", "night 7", "zzz", "ARTIST 9"};
        for (const std::optional<qsizetype> limit : {std::optional<qsizetype>(20), std::optional<qsizetype>()}) {
            for (const QString &query : queries) {
                std::vector<qint64> times;
                qsizetype found = 0;
                for (int run = 0; run < 21; ++run) {
                    QElapsedTimer t;
                    t.start();
                    found = library.search(query, limit).size();
                    times.push_back(t.nsecsElapsed());
                }
                std::sort(times.begin(), times.end());
                std::printf("search %-10s limit %-4s: median %8.3f ms, max %8.3f ms, %lld results\n",
                            qPrintable('"' + query + '"'), limit ? qPrintable(QString::number(*limit)) : "none",
                            times[times.size() / 2] / 1e6, times.back() / 1e6, static_cast<long long>(found));
            }
        }
        QElapsedTimer t;
        t.start();
        int hits = 0;
        for (int i = 0; i < trackCount; ++i)
            hits += library.lookupTrack(TrackLookupKey{QStringLiteral("/music/%1/%2/%3.flac").arg(i / 1000).arg(i / 10).arg(i)}) ? 1 : 0;
        std::printf("lookupTrack: %.3f us each (%d hits)\n", t.nsecsElapsed() / 1e3 / trackCount, hits);
        t.restart();
        for (int i = 0; i < 1000; ++i)
            hits += library.lookupArtist(ArtistLookupKey{QStringLiteral("ARTIST %1").arg(i)}) ? 1 : 0;
        std::printf("lookupArtist: %.3f us each\n", t.nsecsElapsed() / 1e3 / 1000);
        testsupport::waitFor(library.dispose());
    }
    return 0;
}
