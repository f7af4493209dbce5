// Play all over a library of 100,000 tracks: the time from the press (the
// header's playAll) to the coordinator's open being called with every track.
// Prints the figures and whether the median stays under the 50 ms budget.

#include "app/utils/library_chrome/library_chrome.h"
#include "medialibrary/library/tests/tag_reading_library.h"
#include "medialibrary/src/impl/filesystem/database.h"
#include "testing/wait_for.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kTracks = 100000;
constexpr int kRuns = 15;
constexpr double kBudgetMs = 50.0;

// Each field comes from the index alone, so every start builds the same library, and the unique
// index in the address keeps tracks distinct. Track 99999 becomes /music/499/99999.flac, "Album
// 3999" by "Band 999", year 1999, track number 4. The moduli make values repeat: "Album 0" occurs
// with Band 0, 2000 and 1000 (tracks 0, 8000, 16000).
medialibrary::Track makeTrack(int i)
{
    medialibrary::Track::Fields fields;
    fields.uri = QStringLiteral("/music/%1/%2.flac").arg(i % 500).arg(i);
    fields.title = QStringLiteral("Title %1").arg(i);
    fields.album = QStringLiteral("Album %1").arg(i % 8000);
    fields.albumArtist = QStringLiteral("Band %1").arg(i % 3000);
    fields.year = 1960 + i % 60;
    fields.trackNumber = i % 12 + 1;
    fields.artists = {QStringLiteral("Artist %1").arg(i % 5000), QStringLiteral("Guest %1").arg(i % 700)};
    fields.genres = {QStringLiteral("Genre %1").arg(i % 40)};
    fields.timestamp = QDateTime::fromSecsSinceEpoch(1600000000 + i);
    return medialibrary::Track(fields);
}

// Finishes without awaiting anything, so the open callback can return a task while nothing is
// played.
QCoro::Task<> done()
{
    co_return;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    medialibrary::FileSystemMediaLibraryOptions options;
    options.cache = dir.path();
    medialibrary::testing::TagReadingLibrary library(options, 1);
    QList<medialibrary::Track> tracks;
    tracks.reserve(kTracks);
    for (int i = 0; i < kTracks; ++i)
        tracks.append(makeTrack(i));
    testsupport::waitFor(library.database().insertTracks(tracks));
    testsupport::waitFor(library.populate());
    // A smaller library would make the timings look better than they are.
    if (library.tracks().size() != kTracks) {
        std::fprintf(stderr, "library holds %lld tracks, expected %d\n", qlonglong(library.tracks().size()), kTracks);
        return 1;
    }

    QElapsedTimer timer;
    // Negative means that open has not been called yet; the wait in each run relies on it.
    double elapsedMs = -1;
    qsizetype received = 0;
    LibraryChrome::Dependencies dependencies;
    dependencies.library = &library;
    dependencies.open = [&](QList<Playable> items, bool) {
        // Read before anything else, so that the callback's own work stays out of the figure.
        elapsedMs = timer.nsecsElapsed() / 1e6;
        received = items.size();
        return done();
    };
    LibraryChrome::instance().setDependencies(dependencies);

    QList<double> runs;
    for (int run = 0; run < kRuns; ++run) {
        // Without this reset the wait below would end at once on the previous run's time.
        elapsedMs = -1;
        timer.start();
        LibraryChrome::instance().playAll(false);
        // Open may be called from the event loop, so events are processed without sleeping, which
        // would add to the time.
        while (elapsedMs < 0)
            QCoreApplication::processEvents();
        if (received != kTracks) {
            std::fprintf(stderr, "open received %lld items\n", qlonglong(received));
            return 1;
        }
        runs.append(elapsedMs);
    }
    // The callback refers to locals of main and the library is one of them, so both are dropped
    // before the library is disposed of.
    LibraryChrome::instance().setDependencies({});
    testsupport::waitFor(library.dispose());

    std::sort(runs.begin(), runs.end());
    // With 15 sorted runs this is index 7, with seven runs on either side.
    const double median = runs.at(runs.size() / 2);
    std::printf("play all, %d tracks, %d runs: press to open min %.2f ms, median %.2f ms, max %.2f ms "
                "(budget %.0f ms: %s)\n",
                kTracks, kRuns, runs.first(), median, runs.last(), kBudgetMs, median < kBudgetMs ? "met" : "MISSED");
    // 2 means a missed budget, 1 a failed check; a median of exactly 50 ms counts as missed.
    return median < kBudgetMs ? 0 : 2;
}
