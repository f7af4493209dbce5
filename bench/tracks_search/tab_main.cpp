// Tracks tab benchmark (needs a display; run under xvfb-run with
// QT_QPA_PLATFORM=xcb) over a generated 100,000-track library loaded by the
// application's library: the first frame after switching to the tab, the
// tracks model's reset, frame times while scrolling at a fixed speed, and
// the time from a row tap that queues every track ("add playlist to now
// playing" on) to playing. Each figure is printed beside its target. With a
// file name as argument, a picture of the tab is saved there.

#include "app/core/configuration/configuration.h"
#include "app/core/media_library/application_media_library.h"
#include "app/core/media_player/actions.h"
#include "app/core/media_player/media_player.h"
#include "app/localization/localization.h"
#include "app/ui/media_library/tracks/tracks_model.h"
#include "app/utils/covers/cover_image_provider.h"
#include "app/utils/covers/cover_resolver.h"
#include "app/utils/window/tests/test_helpers.h"
#include "bench/common/bench_support.h"
#include "medialibrary/src/impl/filesystem/database.h"
#include "platform/async.h"
#include "player/vivaplay.h"
#include "testing/library_covers.h"

#include <QCoroTask>
#include <QCoroTimer>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

// Measures the tracks tab in a real window: one coroutine prepares a library on disk, loads it,
// shows the tab and then takes the figures in a fixed order. The frame figures share one clock and
// come from the times at which the window reports swapped frames, so an interval is the difference
// of two such times. Each step starts from the state the previous one left, with the window
// already warm after the first switch. Missed targets are only printed; the exit code is 1 when
// the tab, a model reset or the audio file for the tap fails.
Q_IMPORT_QML_PLUGIN(Sonarell_LibraryScreensPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_UtilsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LayoutsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_ShapesPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LocalizationPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_StatePlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_UiPlugin)

using namespace std::chrono;

namespace {

constexpr int kTracks = 100000;
// Scrolling speed: 3,000 px a second, as 50 px per frame at 60 frames a second.
constexpr double kScrollStep = 50;
// At 50 px a frame this covers 60,000 px, about 20 seconds at 60 frames a second.
constexpr int kScrollFrames = 1200;
// One sixtieth of a second in milliseconds, rounded up from 16.67.
constexpr double kFrameBudget = 16.7;

// Draws from a fixed seed, so each run measures the same library. At 100,000 tracks there are
// 8,333 albums over 5,000 artists, and the random album choice gives albums of uneven size.
QList<medialibrary::Track> generate(const QString &music, int count)
{
    QRandomGenerator random(20240611);
    const int artists = qMax(1, count / 20), albums = qMax(1, count / 12), genres = 60;
    QList<medialibrary::Track> tracks;
    tracks.reserve(count);
    for (int i = 0; i < count; ++i) {
        const int album = int(random.bounded(albums));
        medialibrary::Track::Fields f;
        // Paths only: the files do not exist until the benchmark writes the one it plays.
        f.uri = QStringLiteral("%1/%2.wav").arg(music).arg(i, 6, 10, QLatin1Char('0'));
        f.title = QStringLiteral("Track %1 of the long evening, take %2").arg(i).arg(random.bounded(9));
        f.album = QStringLiteral("Album %1").arg(album);
        f.albumArtist = QStringLiteral("Artist %1").arg(album % artists);
        f.trackNumber = i % 14 + 1;
        f.year = album % 10 == 0 ? 0 : 1960 + album % 65;
        f.duration = 200000;
        f.timestamp = QDateTime::fromSecsSinceEpoch(1500000000 + i);
        f.artists = {QStringLiteral("Artist %1").arg(album % artists)};
        f.genres = {QStringLiteral("Genre %1").arg(random.bounded(genres))};
        tracks.append(medialibrary::Track(std::move(f)));
    }
    return tracks;
}

// Picks the value at the nearest rank, without interpolating. For 1,200 values and p = 0.99 the
// position is 0.99 * 1199 + 0.5 = 1187.51, so index 1187 is taken; p = 1.0 gives the largest
// value. The list is passed by value, so sorting leaves the caller's order alone.
double percentile(std::vector<double> values, double p)
{
    // Without this, size() - 1 would wrap around for an empty list and the index would be out of
    // range.
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

// Checks the condition roughly every millisecond and lets the event loop run in between, which is
// what allows frames to be drawn and the player to report its state. Returns false once the limit
// has passed with the condition still unmet.
template<typename Fn>
QCoro::Task<bool> until(Fn done, milliseconds timeout)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeout.count())
            co_return false;
        co_await QCoro::sleepFor(milliseconds(1));
    }
    co_return true;
}

// Waits for the next frame the window shows.
QCoro::Task<double> nextFrame(QQuickWindow &window, QElapsedTimer &clock)
{
    // A negative value means that no frame has come yet, since the clock gives zero or more. It is
    // also what the caller gets after ten seconds without a frame.
    double at = -1;
    // The time is taken in the handler and not after the wait, so the one-millisecond polling does
    // not add to the measured frame time. Connecting before the update request makes sure that the
    // swap is seen.
    auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, &window,
                                       [&] { at = double(clock.nsecsElapsed()) / 1e6; });
    window.update();
    co_await until([&] { return at >= 0; }, seconds(10));
    // The handler writes to a local of this coroutine and must not outlive it.
    QObject::disconnect(connection);
    co_return at;
}

// Returns the exit code. Both strings are taken by value, so they stay valid while the coroutine
// is suspended.
QCoro::Task<int> run(QString folder, QString screenshot)
{
    const QString config = QDir(folder).filePath(QStringLiteral("config"));
    const QString music = QDir(folder).filePath(QStringLiteral("music"));
    QDir().mkpath(config);
    QDir().mkpath(music);
    qputenv("SONARELL_CACHE_DIRECTORY", config.toUtf8());
    co_await Configuration::ensureInitialized();
    LocalizationData english = Localization::fallbackLanguage();
    co_await Localization::instance().set(std::move(english));

    QElapsedTimer timer;
    // Covers generating the tracks, writing them and loading them through the application's
    // library.
    timer.start();
    {
        // This database is closed and destroyed at the end of the block, before the application's
        // library starts on the same folder.
        medialibrary::Database database(config);
        auto inserting = database.insertTracks(generate(music, kTracks));
        co_await std::move(inserting);
        co_await database.close();
    }
    ApplicationMediaLibrary::Options options;
    options.cache = config;
    co_await ApplicationMediaLibrary::ensureInitialized(options);
    co_await ApplicationMediaLibrary::instance().initialLoad();
    ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
    std::printf("library of %lld tracks written and loaded in %lld ms\n", qint64(library.tracks().size()),
                timer.elapsed());

    testsupport::useLibraryCovers();

    // Both hooks get empty functions before anything is played, so calls made through them have no
    // effect in this program.
    actions::mediaPlayerOpenOnOpen = [] {};
    actions::mediaPlayerUpdateCurrentOnUpdateCurrent = [](QString) {};
    MediaPlayer &player = MediaPlayer::instance();
    const PlaybackState empty;
    co_await player.setPlaybackState(empty);

    auto theme = makeTheme(0, 2);
    Layouts::instance().setTheme(theme.get());

    QQuickView window;
    // The provider is in place before the QML is loaded, so the first images requested can already
    // be served. The engine owns it from here on.
    window.engine()->addImageProvider(CoverResolver::providerName, new CoverImageProvider(&CoverResolver::instance()));
    window.resize(1280, 800);
    window.setResizeMode(QQuickView::SizeRootObjectToView);
    window.setSource(QUrl::fromLocalFile(QStringLiteral(TRACKS_TAB_QML)));
    if (window.status() != QQuickView::Ready) {
        for (const auto &error : window.errors())
            std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        co_return 1;
    }
    QQuickItem *root = window.rootObject();
    window.show();
    QElapsedTimer clock;
    clock.start();
    // Ten frames are drawn before the switch, so the cost of starting the window stays out of the
    // first-frame figure.
    for (int i = 0; i < 10; ++i)
        co_await nextFrame(window, clock);

    // The switch to the tab, up to the first frame that shows it.
    const double switchedAt = double(clock.nsecsElapsed()) / 1e6;
    // The start time is read before this assignment, so work that the property change triggers at
    // once counts towards the first frame.
    root->setProperty("switched", true);
    const double firstFrame = co_await nextFrame(window, clock);
    auto *dataView = root->property("dataView").value<QObject *>();
    if (!dataView) {
        std::fprintf(stderr, "the tracks tab shows no table\n");
        co_return 1;
    }
    auto *screen = root->property("screen").value<QObject *>();
    auto *tracks = screen->property("tracks").value<TracksModel *>();
    if (!tracks || tracks->count() != kTracks) {
        std::fprintf(stderr, "the tracks tab shows %d tracks\n", tracks ? tracks->count() : -1);
        co_return 1;
    }
    // Lets the tab settle, so that work left over from the switch does not fall into the reset
    // figures.
    for (int i = 0; i < 10; ++i)
        co_await nextFrame(window, clock);
    // A picture of the tab, when asked for (a file name as the argument).
    if (!screenshot.isEmpty()) {
        co_await QCoro::sleepFor(milliseconds(500));
        window.grabWindow().save(screenshot);
    }

    // The model's reset: a reload of the library (here a change of the album
    // sort, which keeps the tracks tab's table) publishes a new snapshot,
    // which the model takes in one reset (the views' handling included).
    std::vector<double> resets, resetFrames;
    QElapsedTimer resetClock;
    QObject::connect(tracks, &QAbstractItemModel::modelAboutToBeReset, tracks, [&] { resetClock.start(); });
    // Handlers of a signal run in the order they were connected, so those connected to modelReset
    // earlier have finished when the time is read here.
    QObject::connect(tracks, &QAbstractItemModel::modelReset, tracks,
                     [&] { resets.push_back(double(resetClock.nsecsElapsed()) / 1e6); });
    for (int i = 0; i < 5; ++i) {
        const size_t before = resets.size();
        medialibrary::SortChanges changes;
        // Alternates between false and true, so each reload asks for a different album order than
        // the one before.
        changes.albumSortAscending = i % 2 == 1;
        auto populating = library.populate(changes);
        co_await std::move(populating);
        // Called directly, so that the model has taken the new snapshot before the check below
        // looks for a reset.
        tracks->refresh();
        if (resets.size() == before) {
            std::fprintf(stderr, "a reload did not reset the tracks model\n");
            co_return 1;
        }
        const double start = double(clock.nsecsElapsed()) / 1e6;
        const double frame = co_await nextFrame(window, clock);
        // The start was read after the reset had finished, so the time of the reset is added back.
        // A reset of 4 ms and a frame 12 ms after the start give 16 ms.
        resetFrames.push_back(frame - start + resets.back());
    }
    // The same frames without scrolling: what drawing the window costs here.
    std::vector<double> idle;
    // Gives the first interval a frame to start from. Each later interval runs from one swapped
    // frame to the next and so includes any wait for the display.
    double last = co_await nextFrame(window, clock);
    for (int i = 0; i < 120; ++i) {
        const double now = co_await nextFrame(window, clock);
        idle.push_back(now - last);
        last = now;
    }

    // What the rows ask of the model, per row: the cells, the cover and the
    // menu entries.
    int revisions = 0;
    QObject::connect(&CoverResolver::instance(), &CoverResolver::revisionChanged, tracks, [&] { ++revisions; });
    QElapsedTimer perRow;
    perRow.start();
    // The three loops read separate ranges of 1,000 rows, up to row 70,999, so the library must
    // stay larger than that. Total time is divided by the rows: 5 ms for a loop is 0.005 ms per
    // row.
    for (int i = 0; i < 1000; ++i) {
        const QModelIndex index = tracks->index(50000 + i);
        for (int role : {TracksModel::TitleTextRole, TracksModel::ArtistsTextRole, TracksModel::AlbumTextRole,
                         TracksModel::GenresTextRole, TracksModel::YearTextRole})
            (void)index.data(role);
    }
    const double cellsPerRow = double(perRow.nsecsElapsed()) / 1e6 / 1000;
    perRow.restart();
    for (int i = 0; i < 1000; ++i)
        (void)tracks->index(60000 + i).data(TracksModel::CoverRole);
    const double coverPerRow = double(perRow.nsecsElapsed()) / 1e6 / 1000;
    perRow.restart();
    for (int i = 0; i < 1000; ++i)
        (void)tracks->menuItems(70000 + i);
    const double menuPerRow = double(perRow.nsecsElapsed()) / 1e6 / 1000;

    // Scrolling at a fixed speed: one step per frame.
    std::vector<double> frames;
    // A fresh frame right before the loop keeps the model reads above out of the first scrolling
    // interval.
    last = co_await nextFrame(window, clock);
    for (int i = 0; i < kScrollFrames; ++i) {
        const double maxY = root->property("maxContentY").toDouble();
        const double y = dataView->property("contentY").toDouble();
        // Jumps back to the top when a full step would pass the end. With an end of 1000, position
        // 950 moves to 1000, while 980 would reach 1030 and goes to 0 instead.
        dataView->setProperty("contentY", y + kScrollStep > maxY ? 0.0 : y + kScrollStep);
        const double now = co_await nextFrame(window, clock);
        frames.push_back(now - last);
        last = now;
    }
    const auto over = std::count_if(frames.begin(), frames.end(), [](double f) { return f > kFrameBudget; });

    // A row tap with "add playlist to now playing" on: every track queued,
    // playing at the row.
    ConfigurationChanges changes;
    // Applied and awaited before the tap, so that the tap already sees the setting.
    changes.mediaLibraryAddPlaylistToNowPlaying = true;
    co_await Configuration::instance().set(changes);
    const int row = 1234;
    // Asked of the model, because its sort order decides which track stands in this row; the
    // generated number need not be the row number.
    const QString uri = tracks->index(row).data(TracksModel::UriRole).toString();
    // The tapped track is the only one that gets a real file, which the player needs in order to
    // start.
    if (!benchsupport::writeSilentWav(uri, 2.0)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(uri));
        co_return 1;
    }
    QElapsedTimer tap;
    tap.start();
    QObject *table = root->property("table").value<QObject *>();
    // Stands in for a click by invoking the table's signal by name. If the call fails, nothing
    // starts playing and the wait below ends at its limit.
    QMetaObject::invokeMethod(table, "tapped", Q_ARG(int, row));
    const bool playing = co_await until(
        [&] {
            // A set playing flag is not enough: the whole library has to be queued, the tapped row
            // has to be current and the position has to have moved past zero, which shows that
            // playback advances.
            return player.state().playing && player.state().playables.size() == kTracks
                   && player.state().index == row && player.state().position > microseconds(0);
        },
        seconds(30));
    const double toPlaying = double(tap.nsecsElapsed()) / 1e6;

    std::printf("tracks tab benchmark: %d tracks, 1280 x 800\n", kTracks);
    // Both times come from the same clock, so their difference is the time from the switch to its
    // first frame.
    std::printf("  first frame after the switch  %8.1f ms (target < 300)\n", firstFrame - switchedAt);
    std::printf("  model reset                   median %.2f ms, max %.2f ms\n", percentile(resets, 0.5),
                percentile(resets, 1.0));
    std::printf("  model reset to the next frame median %.2f ms, max %.2f ms\n", percentile(resetFrames, 0.5),
                percentile(resetFrames, 1.0));
    std::printf("  frames without scrolling      median %.2f ms, max %.2f ms (the cost of drawing alone)\n",
                percentile(idle, 0.5), percentile(idle, 1.0));
    std::printf("  scrolling %d frames at %.0f px per frame:\n", kScrollFrames, kScrollStep);
    std::printf("    frame time median           %8.2f ms\n", percentile(frames, 0.5));
    std::printf("    frame time 99th pct.        %8.2f ms\n", percentile(frames, 0.99));
    std::printf("    frame time max              %8.2f ms (target: none over %.1f)\n", percentile(frames, 1.0),
                kFrameBudget);
    std::printf("    frames over %.1f ms          %8lld of %zu (target 0)\n", kFrameBudget, qint64(over), frames.size());
    std::printf("  per row, model side: cells %.3f ms, cover %.3f ms, menu entries %.3f ms; cover revisions while scrolling: %d\n",
                cellsPerRow, coverPerRow, menuPerRow, revisions);
    // A tap that did not lead to playback is reported here but does not change the exit code.
    if (playing)
        std::printf("  row tap to playing, %d queued %8.1f ms\n", kTracks, toPlaying);
    else
        std::printf("  row tap to playing: did not play within 30 s\n");
    // Empties the player while the window and the theme still exist; they are destroyed when this
    // coroutine returns.
    co_await player.setPlaybackState(empty);
    co_return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    // In place before the player is initialized, so that its start can already see the value.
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
    // Stays 1 unless the run returns its own code, so an exception counts as a failure.
    int code = 1;
    // Catches exceptions inside the coroutine and then quits in every case, since otherwise a
    // failed run would leave the event loop running. The lambda stays alive in main until exec
    // returns, so its captures remain valid across suspensions.
    auto body = [&]() -> QCoro::Task<> {
        try {
            const QString picture = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
            const QString folder = dir.path();
            code = co_await run(folder, picture);
        } catch (const std::exception &error) {
            std::fprintf(stderr, "failed: %s\n", error.what());
        }
        app.quit();
    };
    // The zero timer delays the start until the event loop is running, because a quit before exec
    // would be lost.
    QTimer::singleShot(0, [&] { platform::runDetached(body()); });
    app.exec();
    return code;
}
