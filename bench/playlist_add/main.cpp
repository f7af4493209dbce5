// Adding many tracks to a playlist ("Liked" and a user playlist) through the
// playlist store on a real Playlists.DB, the library answered from memory:
//   - one entry at a time (each a write and a re-read of the list), for a
//     few sizes, to show how the cost grows;
//   - all at once (createEntries: one transaction, one re-read), 20,000.
// Prints the time of each and the longest stall of the event loop meanwhile
// (what the window would feel), medians of interleaved runs.
#include "bench/common/bench_support.h"
#include "medialibrary/playlists/playlists.h"
#include "medialibrary/src/utils/hash_encoder.h"
#include "testing/wait_for.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace medialibrary;

namespace {

struct Library
{
    QHash<QString, QString> hashByUri;
    QHash<QString, Track> trackByHash;
    QList<Track> tracks;

    explicit Library(int count)
    {
        for (int i = 0; i < count; ++i) {
            Track::Fields fields;
            fields.uri = QStringLiteral("/music/artist %1/album/%2.flac").arg(i % 500).arg(i);
            fields.title = QStringLiteral("Track %1").arg(i);
            fields.album = QStringLiteral("Album %1").arg(i % 500);
            fields.albumArtist = QStringLiteral("Artist %1").arg(i % 500);
            fields.artists = {fields.albumArtist};
            fields.year = 2000 + i % 20;
            fields.timestamp = QDateTime::fromSecsSinceEpoch(1'600'000'000);
            Track track(std::move(fields));
            const QString hash = HashEncoder::trackToHash(track);
            hashByUri.insert(track.uri(), hash);
            trackByHash.insert(hash, track);
            tracks.append(track);
        }
    }
};

struct Figures
{
    qint64 ms = 0;
    qint64 stallMs = 0;
};

// Adds the first n tracks to "Liked" or to a new user playlist of a fresh
// store, one at a time or all at once.
Figures addTracks(const Library &library, int n, bool liked, bool atOnce)
{
    QTemporaryDir dir;
    Playlists store(
        dir.path(), []() -> QCoro::Task<> { co_return; },
        [&library](QString uri) -> QCoro::Task<std::optional<QString>> {
            const auto it = library.hashByUri.constFind(uri);
            co_return it == library.hashByUri.cend() ? std::nullopt : std::optional<QString>(*it);
        },
        [&library](QString hash) -> QCoro::Task<std::optional<Track>> {
            const auto it = library.trackByHash.constFind(hash);
            co_return it == library.trackByHash.cend() ? std::nullopt : std::optional<Track>(*it);
        });
    testsupport::waitFor(store.refresh());
    testsupport::waitFor(store.create(QStringLiteral("Mine")));
    const Playlist target = liked ? store.likedPlaylist() : store.playlists().at(2);
    QList<Playlists::EntrySource> sources;
    for (int i = 0; i < n; ++i)
        sources.append({.track = library.tracks.at(i)});

    benchsupport::StallMeter stalls;
    QElapsedTimer clock;
    stalls.start();
    clock.start();
    if (atOnce) {
        testsupport::waitFor(store.createEntries(target, sources));
    } else {
        for (const auto &source : std::as_const(sources))
            testsupport::waitFor(store.createEntry(target, source));
    }
    Figures figures{clock.elapsed(), stalls.stop()};
    if (testsupport::waitFor(store.playlistEntries(target)).size() != n)
        std::printf("  (wrong entry count!)\n");
    testsupport::waitFor(store.close());
    return figures;
}

qint64 median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = 3;
    const Library library(20000);
    struct Case
    {
        const char *name;
        int n;
        bool liked;
        bool atOnce;
    };
    const QList<Case> cases{
        {"one at a time, Liked", 500, true, false},      {"one at a time, Liked", 1000, true, false},
        {"one at a time, Liked", 2000, true, false},     {"one at a time, playlist", 2000, false, false},
        {"all at once, Liked", 2000, true, true},        {"all at once, Liked", 20000, true, true},
        {"all at once, playlist", 20000, false, true},
    };
    QList<QList<qint64>> times(cases.size()), stalls(cases.size());
    for (int run = 0; run < runs; ++run) {
        for (qsizetype i = 0; i < cases.size(); ++i) {
            const Figures figures = addTracks(library, cases[i].n, cases[i].liked, cases[i].atOnce);
            times[i].append(figures.ms);
            stalls[i].append(figures.stallMs);
        }
    }
    std::printf("Adding tracks to a playlist (median of %d interleaved runs)\n", runs);
    for (qsizetype i = 0; i < cases.size(); ++i)
        std::printf("  %-26s %6d tracks: %8lld ms, longest stall %5lld ms\n", cases[i].name, cases[i].n,
                    median(times[i]), median(stalls[i]));
    return 0;
}
