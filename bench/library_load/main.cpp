// Library load benchmark: how long a new library instance takes to load what
// a database holds (the reload that start-up awaits before the window shows
// the library), each load in a fresh process as at start-up, and the memory
// the process then holds. Beside the whole load, each list's read alone and
// the tracks read in the library's other sort orders.
//
// The database is one that bench_library_db generated into FOLDER (e.g.
// `bench_library_db 100000 10000 FOLDER`).
//
//   bench_library_load FOLDER [runs]
//   bench_library_load --once FOLDER      (one load; what the rounds run)
//   bench_library_load --load-only FOLDER (one load without the reads after it)

#include "medialibrary/library/tests/tag_reading_library.h"
#include "medialibrary/src/impl/filesystem/database.h"
#include "bench/common/bench_support.h"
#include "platform/local_time.h"
#include "platform/memory_release.h"
#include "testing/wait_for.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace medialibrary;
using medialibrary::testing::TagReadingLibrary;

namespace {

qint64 statusKiB(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').first().toLongLong();
    return -1;
}

double cpuSeconds()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // utime and stime are fields 14 and 15 of the whole line.
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / 100.0;
}

void idle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

template<typename Task>
qint64 timed(Task task)
{
    QElapsedTimer clock;
    clock.start();
    testsupport::waitFor(std::move(task));
    return clock.elapsed();
}

// One load, printed as "name: value" lines for the rounds to read.
int once(const QString &folder, bool reads)
{
    FileSystemMediaLibraryOptions options;
    options.cache = folder;
    const qint64 rssBefore = statusKiB("VmRSS:");
    TagReadingLibrary library(options, 1);
    benchsupport::StallMeter stall;
    stall.start();
    const double cpuBefore = cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    testsupport::waitFor(library.populate());
    const qint64 loadMs = clock.elapsed();
    const double loadCpu = cpuSeconds() - cpuBefore;
    const qint64 stallMs = stall.stop();
    // Freed memory of the load's workers settles as at start-up.
    idle(1500);
    std::printf("tracks: %lld\nalbums: %lld\nartists: %lld\ngenres: %lld\n", qlonglong(library.tracks().size()),
                qlonglong(library.albums().size()), qlonglong(library.artists().size()),
                qlonglong(library.genres().size()));
    std::printf("load ms: %lld\nload cpu ms: %.0f\nlongest pause ms: %lld\n", loadMs, loadCpu * 1000, stallMs);
    std::printf("rss before MiB: %.1f\nrss loaded MiB: %.1f\npeak MiB: %.1f\n", rssBefore / 1024.0,
                statusKiB("VmRSS:") / 1024.0, statusKiB("VmHWM:") / 1024.0);

    if (!reads) {
        testsupport::waitFor(library.dispose());
        return 0;
    }
    // Each list alone, read again by the same database (warm).
    Database &db = library.database();
    const AlbumGroupingParameters grouping = library.albumGroupingParameters();
    std::printf("tracks by title ms: %lld\n", timed(db.selectTracks(TrackSortType::title, true)));
    std::printf("tracks by title descending ms: %lld\n", timed(db.selectTracks(TrackSortType::title, false)));
    std::printf("tracks by year ms: %lld\n", timed(db.selectTracks(TrackSortType::year, true)));
    std::printf("tracks by time stamp descending ms: %lld\n", timed(db.selectTracks(TrackSortType::timestamp, false)));
    std::printf("albums ms: %lld\n", timed(db.selectAlbums(AlbumSortType::album, true, grouping)));
    std::printf("artists ms: %lld\n", timed(db.selectArtists(ArtistSortType::artist, true)));
    std::printf("genres ms: %lld\n", timed(db.selectGenres(GenreSortType::genre, true)));
    std::printf("second load ms: %lld\n", timed(library.populate({.trackSortAscending = false})));
    {
        QElapsedTimer clock;
        clock.start();
        const LibrarySnapshot built =
            buildSnapshot(library.albums(), library.artists(), library.genres(), library.tracks(), grouping, true,
                          [](const QString &text) { return QStringList{text}; });
        std::printf("snapshot build ms: %lld\n", clock.elapsed());
    }
    testsupport::waitFor(library.dispose());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // As the program starts.
    ::platform::tuneAllocator();
    ::platform::pinLocalTimeZone();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args.at(1) == QLatin1String("--once"))
        return once(args.at(2), true);
    if (args.size() >= 3 && args.at(1) == QLatin1String("--load-only"))
        return once(args.at(2), false);
    if (args.size() < 2 || !QFile::exists(args.at(1) + QStringLiteral("/MediaLibrary.DB"))) {
        std::fprintf(stderr, "usage: bench_library_load FOLDER [runs]   (FOLDER holds a MediaLibrary.DB)\n");
        return 2;
    }
    const int runs = args.size() > 2 ? std::max(1, args.at(2).toInt()) : 5;
    QMap<QString, QList<double>> figures;
    QStringList order;
    for (int run = 0; run < runs; ++run) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--once"), args.at(1)});
        if (!child.waitForFinished(600000) || child.exitCode() != 0) {
            std::printf("run %d failed\n", run + 1);
            return 1;
        }
        const QString output = QString::fromLocal8Bit(child.readAllStandardOutput());
        std::printf("run %d:", run + 1);
        for (const QString &line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const qsizetype colon = line.indexOf(QLatin1String(": "));
            if (colon < 0)
                continue;
            const QString name = line.left(colon);
            if (!order.contains(name))
                order << name;
            figures[name] << line.mid(colon + 2).toDouble();
            std::printf(" %s %s;", qPrintable(name), qPrintable(line.mid(colon + 2)));
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    std::printf("\nmedians of %d runs (load target: under 400 ms at 100,000 tracks):\n", runs);
    for (const QString &name : std::as_const(order)) {
        QList<double> values = figures.value(name);
        std::sort(values.begin(), values.end());
        std::printf("  %-36s %10.1f   (min %.1f, max %.1f)\n", qPrintable(name), values.at(values.size() / 2),
                    values.first(), values.last());
    }
    return 0;
}
