// Search and tracks-table benchmark over a generated 100,000-track library:
// the search screen's search (limit 20) and the unlimited one over a table of
// queries, the tracks model's reset and the mapping of every track to a queue
// item as a row tap with "add playlist to now playing" does it.

#include "app/ui/media_library/tracks/tracks_model.h"
#include "app/ui/media_library/tracks/tracks_table.h"
#include "medialibrary/library/tests/tag_reading_library.h"
#include "medialibrary/src/impl/filesystem/database.h"
#include "testing/wait_for.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using medialibrary::Track;

namespace {

// Fills a temporary database with generated tracks, loads it into a library and times four kinds
// of work on it, one after another on the main thread. The generator feeds the database, the
// loaded library supplies the tracks for the later steps, and one timing helper turns repeated
// runs into a median and a maximum. The order matters: inserting has to finish before populating,
// and populating before anything is measured.
QList<Track> generate(int count)
{
    // The fixed seed gives the same library for the same count, which keeps runs comparable. The
    // draws share one sequence, so adding or moving one changes the values that follow it.
    QRandomGenerator random(20240611);
    // The lower bound of 1 keeps the modulo and the random bounds valid for small counts. With
    // 100,000 tracks there are 5,000 artists and 8,333 albums, so album 7000 belongs to artist
    // 2000.
    const int artists = qMax(1, count / 20), albums = qMax(1, count / 12), genres = 60;
    QList<Track> tracks;
    tracks.reserve(count);
    const qint64 start = QDateTime(QDate(2015, 1, 1), QTime(0, 0)).toSecsSinceEpoch();
    for (int i = 0; i < count; ++i) {
        const int album = int(random.bounded(albums));
        Track::Fields f;
        f.uri = QStringLiteral("/music/Artist %1/Album %2/%3 - Track %4.flac").arg(album % artists).arg(album).arg(i % 14 + 1).arg(i);
        f.title = QStringLiteral("Track %1 of the long evening, take %2%3")
                      .arg(i)
                      .arg(random.bounded(9))
                      .arg(i % 10 == 0 ? QStringLiteral(" — Café Größe") : QString());
        f.album = QStringLiteral("Album %1").arg(album);
        f.albumArtist = QStringLiteral("Artist %1").arg(album % artists);
        f.trackNumber = i % 14 + 1;
        // Every tenth album number has year 0. The others fall between 1961 and 2024: album 131
        // gives 1960 + 1.
        f.year = album % 10 == 0 ? 0 : 1960 + album % 65;
        f.timestamp = QDateTime::fromSecsSinceEpoch(start + random.bounded(300000000));
        f.artists = {QStringLiteral("Artist %1").arg(album % artists)};
        f.genres = {QStringLiteral("Genre %1").arg(random.bounded(genres))};
        tracks.append(Track(std::move(f)));
    }
    return tracks;
}

struct Figures
{
    double median = 0;
    double max = 0;
};

// Calls f the given number of times, which must be at least 1 because the figures are read from
// the sorted list. Results that f discards are also destroyed inside the measured time.
template<typename F>
Figures time(int runs, F &&f)
{
    QList<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        f();
        ms.append(timer.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    // For 50 runs this takes index 25, the upper of the two middle values; for 5 runs it takes
    // index 2, the exact middle.
    return {ms.at(ms.size() / 2), ms.last()};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // An argument that is not a number becomes 0, which gives an empty library.
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    QTemporaryDir dir;
    medialibrary::FileSystemMediaLibraryOptions options;
    options.cache = dir.filePath(QStringLiteral("cache"));
    QDir().mkpath(options.cache);
    medialibrary::testing::TagReadingLibrary library(options, 1);
    QElapsedTimer timer;
    timer.start();
    testsupport::waitFor(library.database().insertTracks(generate(count)));
    testsupport::waitFor(library.populate());
    std::printf("library of %lld tracks ready in %lld ms\n", qlonglong(library.tracks().size()), timer.elapsed());

    const QList<QPair<const char *, QString>> queries = {
        {"one letter", QStringLiteral("a")},
        {"common word", QStringLiteral("evening")},
        {"non-ASCII word", QStringLiteral("größe")},
        {"no match", QStringLiteral("zzqxj")},
    };
    std::printf("\n%-16s %12s %12s %14s %14s\n", "query", "limit20 med", "limit20 max", "unlimited med", "unlimited max");
    for (const auto &[label, query] : queries) {
        const Figures limited = time(50, [&] { (void)library.search(query, 20); });
        const Figures unlimited = time(5, [&] { (void)library.search(query); });
        std::printf("%-16s %9.3f ms %9.3f ms %11.3f ms %11.3f ms\n", label, limited.median, limited.max,
                    unlimited.median, unlimited.max);
    }

    TracksModel model;
    // Each run covers two calls, emptying the model and filling it again, so the fill starts from
    // an empty model each time.
    const Figures reset = time(10, [&] {
        model.setTracks({});
        model.setTracks(library.tracks());
    });
    std::printf("\ntracks model reset (%lld rows): median %.3f ms, max %.3f ms\n", qlonglong(model.count()), reset.median,
                reset.max);

    const QList<Track> tracks = library.tracks();
    const Figures mapping = time(5, [&] {
        const auto playables = testsupport::waitFor(tracks_table::toPlayables(tracks));
        Q_UNUSED(playables);
    });
    std::printf("row tap: %lld tracks mapped to queue items on a worker: median %.1f ms, max %.1f ms\n",
                qlonglong(tracks.size()), mapping.median, mapping.max);
    // The library is disposed of while its temporary directory still exists; the directory was
    // declared earlier and is therefore removed later.
    testsupport::waitFor(library.dispose());
    return 0;
}
