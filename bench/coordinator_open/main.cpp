// The media player over a library of 100,000 tracks: opening a mixed queue
// (time to playing, the longest stall of the event loop, how often the queue
// is published, resident memory), applying a playlist event that only moves
// the index, and saving and restoring the whole queue. Prints its figures.
#include "bench/common/bench_support.h"
#include "app/core/configuration/configuration.h"
#include "app/core/media_library/application_media_library.h"
#include "app/core/media_player/actions.h"
#include "app/core/media_player/media_player.h"
#include "app/mappers/media_player_state_mappers.h"
#include "medialibrary/src/impl/filesystem/database.h"
#include "player/player.h"
#include "platform/async.h"
#include "player/vivaplay.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <exception>

using namespace std::chrono;

namespace {

// Seeds a track database in a temporary folder, loads it through the ApplicationMediaLibrary
// singleton and drives the MediaPlayer singleton over it, printing a figure after each stage.
// main() prepares the application and the engine, then starts run() as a coroutine from inside the
// event loop; the value run() returns becomes the exit code. The stages share one queue and must
// keep their order: the open fills it, the jumps move within it, and the restore reads back the
// state the jumps left. The budgets are only printed beside the figures and do not change the exit
// code.
constexpr int kLibraryTracks = 100000;
// The largest queue that is still mixed.
constexpr int kOpened = int(MediaPlayer::kMixLimit) - 1;


// Each field follows from the index, so two runs work on the same library. Index 13, for example,
// gives album 1, artist 13, track number 2 and year 1973. The paths are only names here: no code
// in this benchmark creates these files.
QList<medialibrary::Track> generate(int count)
{
    QList<medialibrary::Track> tracks;
    tracks.reserve(count);
    for (int i = 0; i < count; ++i) {
        medialibrary::Track::Fields f;
        f.uri = QStringLiteral("/music/Artist %1/Album %2/%3 - Track %4.flac").arg(i % 4000).arg(i / 12).arg(i % 12).arg(i);
        f.title = QStringLiteral("Track %1 of the long evening").arg(i);
        f.album = QStringLiteral("Album %1").arg(i / 12);
        f.albumArtist = QStringLiteral("Artist %1").arg(i % 4000);
        f.trackNumber = i % 12 + 1;
        f.year = 1960 + i % 60;
        f.duration = 200000;
        f.timestamp = QDateTime::fromSecsSinceEpoch(1500000000 + i);
        f.artists = {QStringLiteral("Artist %1").arg(i % 4000)};
        f.genres = {QStringLiteral("Genre %1").arg(i % 60)};
        tracks.append(medialibrary::Track(std::move(f)));
    }
    return tracks;
}

// Spins the event loop until done() holds or the time is up; false on time-out.
template<typename Fn>
QCoro::Task<bool> until(Fn done, milliseconds timeout)
{
    // done() is tested before the clock, so a condition that already holds returns true without a
    // single sleep, and one that comes true during the last sleep still counts.
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeout.count())
            co_return false;
        // Suspends instead of blocking, so the event loop keeps running and the player can reach
        // the state that is waited for.
        co_await QCoro::sleepFor(milliseconds(1));
    }
    co_return true;
}

// The folder is taken by value: a coroutine keeps its own copy of such a parameter across its
// suspensions.
QCoro::Task<int> run(QString folder)
{
    const QString config = QDir(folder).filePath(QStringLiteral("config"));
    const QString music = QDir(folder).filePath(QStringLiteral("music"));
    QDir().mkpath(config);
    QDir().mkpath(music);
    // Must be in the environment before the configuration starts, so that the run works on the
    // temporary folder and not on the user's settings.
    qputenv("SONARELL_CACHE_DIRECTORY", config.toUtf8());
    co_await Configuration::ensureInitialized();

    QElapsedTimer timer;
    timer.start();
    {
        // The inner scope ends the seeding database, already closed, before the media library
        // opens the same folder below.
        medialibrary::Database database(config);
        auto inserting = database.insertTracks(generate(kLibraryTracks));
        co_await std::move(inserting);
        co_await database.close();
    }
    std::printf("library database of %d tracks written in %lld ms\n", kLibraryTracks, timer.elapsed());

    timer.restart();
    ApplicationMediaLibrary::Options options;
    options.cache = config;
    co_await ApplicationMediaLibrary::ensureInitialized(options);
    co_await ApplicationMediaLibrary::instance().initialLoad();
    std::printf("library loaded: %lld tracks in %lld ms\n", qint64(ApplicationMediaLibrary::instance().tracks().size()),
                timer.elapsed());

    QList<Playable> items;
    for (int i = 0; i < kOpened; ++i) {
        const QString path = QDir(music).filePath(QStringLiteral("%1.wav").arg(i, 3, 10, QLatin1Char('0')));
        // These items need real files because the engine has to play one of them. The number is
        // padded to three digits, so item 7 becomes 007.wav.
        if (!benchsupport::writeSilentWav(path, 0.5)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            co_return 1;
        }
        items << Playable{path, QStringLiteral("Item %1").arg(i), {QStringLiteral("Bench")}, {}};
    }

    // There is no interface in this process, so both action hooks get functions that do nothing.
    actions::mediaPlayerOpenOnOpen = [] {};
    actions::mediaPlayerUpdateCurrentOnUpdateCurrent = [](QString) {};
    MediaPlayer &player = MediaPlayer::instance();
    co_await player.setPlaybackState(PlaybackState{});
    // Read after the library has loaded, so that the difference from the later figure shows the
    // cost of the open and leaves out the library itself.
    const qint64 before = benchsupport::residentKiB();

    int publications = 0;
    QObject::connect(&player, &MediaPlayer::playablesChanged, [&] { ++publications; });
    // The model's count is cumulative; only its growth from here on is printed.
    const int resetsBefore = player.queue()->resetCount();
    benchsupport::StallMeter stall;
    stall.start();
    timer.restart();
    MediaPlayer::OpenOptions open;
    open.mix = true;
    co_await player.open(items, open);
    const qint64 opened = timer.elapsed();
    // With mix on, the queue should hold the opened items plus each library track, that is kOpened
    // + 100,000. The later stages check against the same number.
    const qint64 expected = kOpened + kLibraryTracks;
    const bool playing = co_await until(
        [&] {
            // The playing flag is not enough: the position must have moved past zero and the queue
            // must have reached its full size.
            return player.state().playing && player.state().position > microseconds(0)
                   && player.state().playables.size() == expected;
        },
        milliseconds(20000));
    const qint64 toPlaying = timer.elapsed();
    // The meter and the counters run for another half second, to catch work that follows the
    // start. The time to playing was taken before this wait and does not include it.
    co_await QCoro::sleepFor(milliseconds(500));
    const qint64 longest = stall.stop();
    if (!playing) {
        std::fprintf(stderr, "the mixed queue did not start playing\n");
        co_return 1;
    }
    std::printf("open %d items with mix (%lld in the queue): opened in %lld ms, playing after %lld ms (budget 1500)\n",
                kOpened, expected, opened, toPlaying);
    std::printf("  longest event-loop stall: %lld ms (budget 50)\n", longest);
    std::printf("  queue publications: %d, model resets: %d (budget 1)\n", publications,
                player.queue()->resetCount() - resetsBefore);
    std::printf("  resident memory: %.1f MiB (%.1f MiB before the open)\n", benchsupport::residentKiB() / 1024.0, before / 1024.0);

    // An index-only playlist event: the engine moves on in the same queue.
    co_await player.pause();
    double slowest = 0, total = 0;
    const int rounds = 20;
    for (int i = 0; i < rounds; ++i) {
        // The jump happens while playlist updates are off, so that taking in the new index is left
        // to the enable call, the only step that is timed.
        co_await player.disablePlayerPlaylistUpdates();
        // Alternating between 5 and 6 makes each round a real move. The last round, i = 19, asks
        // for 6.
        co_await player.jump(i % 2 == 0 ? 5 : 6);
        QElapsedTimer apply;
        apply.start();
        co_await player.enablePlayerPlaylistUpdates();
        const double ms = apply.nsecsElapsed() / 1e6;
        slowest = std::max(slowest, ms);
        total += ms;
    }
    std::printf("index-only playlist event over %lld items: %.3f ms on average, %.3f ms at most (budget 1)\n",
                expected, total / rounds, slowest);

    // Save and restore of the whole queue.
    timer.restart();
    // Covers mapping the state and writing it as JSON text; no file is written.
    const QString saved = MediaPlayerStateMappers::toPlaybackState(player.state()).toJsonText();
    const qint64 saveMs = timer.elapsed();
    timer.restart();
    const PlaybackState restored =
        PlaybackState::fromJson(QJsonDocument::fromJson(saved.toUtf8()).object());
    const qint64 readMs = timer.elapsed();
    stall.start();
    timer.restart();
    co_await player.setPlaybackState(restored, MediaPlayer::OnOpen([] {}));
    const bool paused = co_await until(
        [&] {
            // The duration is read from the engine's own state, so the check covers the engine as
            // well as the player's queue.
            return player.state().playables.size() == expected && !player.state().playing
                   && player.player()->state().duration > microseconds(0);
        },
        milliseconds(20000));
    const qint64 restoreMs = timer.elapsed();
    const qint64 restoreStall = stall.stop();
    std::printf("save of %lld items: %lld ms (%.1f MiB of JSON), read back: %lld ms\n", expected, saveMs,
                saved.toUtf8().size() / 1048576.0, readMs);
    // A time-out here only adds a remark to the line and the run still returns 0, unlike the open
    // above, which ends the run with 1.
    std::printf("restore of %lld items: paused at index %lld after %lld ms (budget 2000)%s, longest stall %lld ms\n",
                expected, player.state().index, restoreMs, paused ? "" : " [did not settle]", restoreStall);

    player.dispose();
    // Gives work still queued after dispose() a chance to run while the event loop is alive.
    co_await QCoro::sleepFor(milliseconds(200));
    co_return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Set before the engine is initialized; with the null output no sound device is needed.
    qputenv("SONARELL_MPV_AO", "null");
    QLoggingCategory::setFilterRules(QStringLiteral("sonarell.*.debug=false"));
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    try {
        player::Vivaplay::ensureInitialized();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    // Stays 1 unless run() returns, so an exception ends the process with a failure.
    int code = 1;
    // The closure is a named local because the coroutine reaches its captures through it after
    // each suspension; a temporary would be gone by then.
    auto body = [&]() -> QCoro::Task<> {
        try {
            code = co_await run(dir.path());
        } catch (const std::exception &error) {
            std::fprintf(stderr, "failed: %s\n", error.what());
        }
        // Reached after success and after a caught exception alike; without it exec() would not
        // return.
        app.quit();
    };
    // Starts the body once exec() is running. A quit() issued before exec() would have no effect,
    // and the loop would then never end.
    QTimer::singleShot(0, [&] { platform::runDetached(body()); });
    app.exec();
    return code;
}
