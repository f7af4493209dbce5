// Palette figures: time per cover for generated 500² and 1400² JPEGs, and the
// longest stall of the event loop while the palettes are built.
//
// Grid figures (needs a display; run under xvfb-run): on a generated library
// of 10,000 albums, the time from switching to the albums tab to its first
// frame, the albums model's reset on a new sort, and the frame times while
// the grid scrolls from end to end.
//
// Usage: bench_albums [--palette-only | --grid-only]
#include "bench/common/library_bench.h"
#include "app/core/media_library/application_media_library.h"
#include "app/localization/localization.h"
#include "app/ui/media_library/albums/albums_model.h"
#include "app/utils/covers/cover_image_provider.h"
#include "app/utils/covers/cover_resolver.h"
#include "app/utils/covers/palette_generator.h"
#include "layouts/src/theme/m2_theme.h"
#include "layouts/src/theme/theme.h"
#include "layouts/src/utils/layouts.h"
#include "medialibrary/src/impl/filesystem/database.h"
#include "testing/library_covers.h"
#include "testing/wait_for.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <vector>

// Static QML plugins need these macros to be linked in and registered; without them the engine
// cannot resolve the modules the albums screen is built from.
Q_IMPORT_QML_PLUGIN(Sonarell_LibraryScreensPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_UiPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_MediaPlayerPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_StatePlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_UtilsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LayoutsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_ShapesPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LocalizationPlugin)

namespace {

using benchsupport::percentile;
using benchsupport::verdict;

// Writes one JPEG of random rectangles into dir and returns its path. The seed selects the random
// sequence and is part of the file name, so the covers of one size do not overwrite one another.
QString makeCover(const QTemporaryDir &dir, int size, int seed)
{
    QImage image(size, size, QImage::Format_RGB32);
    QRandomGenerator random{quint32(seed)};
    QPainter painter(&image);
    for (int i = 0; i < 40; ++i) {
        // Adding 1 keeps a rectangle from being empty: for size 500 its sides are 1 to 250 pixels.
        // What reaches past the edge is clipped.
        painter.fillRect(random.bounded(size), random.bounded(size), random.bounded(size / 2) + 1,
                         random.bounded(size / 2) + 1, QColor::fromRgb(random.generate() | 0xff000000));
    }
    // Painting has to end before the image is saved.
    painter.end();
    const QString path = dir.filePath(QStringLiteral("cover-%1-%2.jpg").arg(size).arg(seed));
    image.save(path, "JPEG", 90);
    return path;
}

// Keeps only a reference to dir, so the caller must hold the directory until the task is ready. It
// also needs a running event loop, both for the ticker and to resume after each palette.
QCoro::Task<> run(QTemporaryDir &dir)
{
    for (int size : {500, 1400}) {
        const int count = 50;
        QStringList paths;
        // All covers are written before the clock starts, so painting and encoding do not count.
        for (int i = 0; i < count; ++i)
            paths << makeCover(dir, size, i);
        // The event loop's longest gap between two 1 ms ticks while palettes build.
        QElapsedTimer gap;
        qint64 longest = 0;
        QTimer ticker;
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            // restart() returns the milliseconds since the previous tick and begins the next gap.
            // If the thread is blocked for 40 ms, the next tick comes late and records about 40.
            longest = std::max(longest, gap.restart());
        });
        gap.start();
        ticker.start();
        QElapsedTimer clock;
        clock.start();
        // One palette at a time: the figure is the time of a single cover, not the throughput of
        // several at once.
        for (const QString &path : paths)
            co_await PaletteGenerator::fromFile(path);
        // Nanoseconds to milliseconds, then per cover: 600 ms for the 50 covers gives 12 ms.
        const double perCover = double(clock.nsecsElapsed()) / 1e6 / count;
        ticker.stop();
        std::printf("palette %dx%d JPEG: %.2f ms per cover (%d covers), longest event-loop stall %lld ms\n", size,
                    size, perCover, count, static_cast<long long>(longest));
    }
}

constexpr int kAlbums = 10000;


// 10,000 albums of two tracks each, by 400 album artists, over the years.
QList<medialibrary::Track> generatedTracks()
{
    QList<medialibrary::Track> tracks;
    tracks.reserve(2 * kAlbums);
    for (int album = 0; album < kAlbums; ++album) {
        for (int number = 1; number <= 2; ++number) {
            medialibrary::Track::Fields fields;
            // Padding to five digits makes text order equal number order: 00042 comes before
            // 00100. The track number keeps the URIs of an album's two tracks apart.
            fields.uri = QStringLiteral("/music/bench/%1-%2.flac").arg(album, 5, 10, QLatin1Char('0')).arg(number);
            fields.title = QStringLiteral("Track %1 of %2").arg(number).arg(album);
            fields.album = QStringLiteral("Album %1").arg(album, 5, 10, QLatin1Char('0'));
            // Each artist gets 10,000 / 400 = 25 albums. Album 9999, for example, belongs to
            // Artist 399, has Genre 3 and the year 1999.
            fields.albumArtist = QStringLiteral("Artist %1").arg(album % 400, 3, 10, QLatin1Char('0'));
            fields.artists = {fields.albumArtist};
            fields.genres = {QStringLiteral("Genre %1").arg(album % 12)};
            fields.year = 1960 + album % 60;
            fields.trackNumber = number;
            // Albums are one second apart, and the two tracks of an album share their time.
            fields.timestamp = QDateTime::fromSecsSinceEpoch(1600000000 + album);
            tracks << medialibrary::Track(fields);
        }
    }
    return tracks;
}

// Returns only when the library has finished populating, so a clock started afterwards measures
// the model alone.
void sortAlbums(medialibrary::AlbumSortType type, bool ascending)
{
    medialibrary::SortChanges changes;
    changes.albumSortType = type;
    changes.albumSortAscending = ascending;
    testsupport::waitFor(ApplicationMediaLibrary::instance().populate(changes));
}

// The result is the exit status: 1 when the display, the window, the screen or its view cannot be
// had. A missed target is only printed and does not change it.
int grid(const QTemporaryDir &dir)
{
    if (benchsupport::lacksDisplay("grid"))
        return 1;
    ApplicationMediaLibrary &library = benchsupport::openLibrary(benchsupport::startSettings(dir));
    testsupport::waitFor(library.database().insertTracks(generatedTracks()));
    // Populates after the insertion and before the sizes are read for the heading.
    sortAlbums(medialibrary::AlbumSortType::album, true);
    std::printf("\ngrid: %lld albums (%lld tracks), 1280 x 800, tiles 148 x 212\n",
                static_cast<long long>(library.albums().size()), static_cast<long long>(library.tracks().size()));

    // The model's reset on a new sort (the library's reload not counted).
    {
        AlbumsModel model;
        model.setLibrary(&library);
        std::vector<double> resets;
        bool ascending = true;
        for (int round = 0; round < 6; ++round) {
            ascending = !ascending;
            // Even rounds sort by album descending, odd ones by year ascending, so each refresh
            // meets an order different from the one before.
            sortAlbums(round % 2 ? medialibrary::AlbumSortType::year : medialibrary::AlbumSortType::album, ascending);
            QElapsedTimer clock;
            clock.start();
            model.refresh();
            resets.push_back(clock.nsecsElapsed() / 1e6);
        }
        // The target is held against the slowest of the six resets, not the median.
        std::printf("  model reset (new sort)   median %7.2f ms, max %7.2f ms   (target < 16 ms: %s; %d resets)\n",
                    percentile(resets, 0.5), percentile(resets, 1.0), verdict(percentile(resets, 1.0) < 16),
                    model.resets());
        // Back to the order by album for the tab and scroll measurements.
        sortAlbums(medialibrary::AlbumSortType::album, true);
    }

    // Declared before the engine and the window, so it is destroyed after both.
    const auto theme = benchsupport::useDesktopTheme();
    QQmlEngine engine;
    testsupport::useLibraryCovers(&engine);
    QQuickWindow window;
    if (!benchsupport::showWindow(window, *theme))
        return 1;

    // Loaded once, outside the clock: a tab switch measures making the screen, not compiling its
    // QML.
    QQmlComponent component(&engine, QUrl(QStringLiteral(
        "qrc:/qt-project.org/imports/Sonarell/LibraryScreens/albums/AlbumsScreen.qml")));
    if (!benchsupport::loaded(component))
        return 1;

    // A tab switch: the tab's view is made and shown; the clock stops when
    // the frame that holds it has been swapped.
    auto switchToTab = [&](QQuickItem *&screen) {
        QElapsedTimer clock;
        bool swapped = false;
        double elapsed = 0;
        auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
            // The caller passes screen as null, so a swap handled before create() has returned
            // does not count. After that only the first one does.
            if (!swapped && screen) {
                swapped = true;
                elapsed = clock.nsecsElapsed() / 1e6;
            }
        });
        clock.start();
        screen = qobject_cast<QQuickItem *>(component.create());
        if (!screen) {
            std::fprintf(stderr, "the albums tab could not be made: %s\n", qPrintable(component.errorString()));
            return -1.0;
        }
        screen->setParentItem(window.contentItem());
        screen->setSize(QSizeF(window.width(), window.height()));
        // Asks for a frame explicitly, because the wait below ends on a swap.
        window.update();
        QDeadlineTimer deadline(10000);
        // The swap is reported from the render thread through the event queue, so events must be
        // processed for the handler to run.
        while (!swapped && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QObject::disconnect(connection);
        return elapsed;
    };
    std::vector<double> switches;
    QQuickItem *screen = nullptr;
    for (int round = 0; round < 6; ++round) {
        if (screen) {
            // The old screen is deleted and its cleanup given time before the next clock starts,
            // so every round begins with an empty window.
            delete screen;
            screen = nullptr;
            QTest::qWait(200);
        }
        switches.push_back(switchToTab(screen));
        // A null screen is the sign of failure; the time returned with it is not used.
        if (!screen)
            return 1;
    }
    // The first switch is printed apart because it can include one-time costs that later ones no
    // longer pay. The target applies to the slowest of all six.
    std::printf("  tab switch to 1st frame  first %7.1f ms, median of the next 5 %7.1f ms   (target < 300 ms: %s)\n",
                switches.front(), percentile(std::vector<double>(switches.begin() + 1, switches.end()), 0.5),
                verdict(*std::max_element(switches.begin(), switches.end()) < 300));

    // Scrolling: 1.5 screens per frame from the top to the end, then one
    // row (228 px) per frame over 600 frames. Frame intervals are bounded
    // below by the display's 60 Hz; a frame later than 1.5 intervals counts
    // as dropped. The event loop's work per frame is the binding of the rows
    // that came into view.
    QQuickItem *view = screen->property("view").value<QQuickItem *>();
    if (!view) {
        std::fprintf(stderr, "the albums tab has no grid view to scroll\n");
        // setParentItem makes the window's content a visual parent, not an owner, so the screen
        // has to be deleted by hand.
        delete screen;
        return 1;
    }
    QTest::qWait(300);
    // Scrolls from the top, one step per swapped frame, and returns the frame intervals and the
    // time spent in each step. The handler drives itself: moving the view causes the next frame,
    // whose swap calls the handler again. With n + 1 swaps both lists hold n values.
    auto scroll = [&](double step, int maxFrames) {
        std::vector<double> intervals;
        std::vector<double> work;
        QElapsedTimer clock;
        double last = 0;
        double asked = 0;
        bool done = false;
        // The largest contentY, at which the last row touches the lower edge of the view.
        const double maxY = view->property("contentHeight").toDouble() - view->height();
        view->setProperty("contentY", 0.0);
        // Lets the jump back to the top be drawn before anything is measured.
        QTest::qWait(100);
        auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
            const double now = clock.nsecsElapsed() / 1e6;
            // asked is still 0 at the first swap, which has no predecessor to measure from. Swaps
            // at 10, 27 and 43 ms give the intervals 17 and 16.
            if (asked > 0)
                intervals.push_back(now - last);
            last = now;
            const double y = view->property("contentY").toDouble();
            // Checked before the next step, so the last swap adds its interval but moves nothing.
            if (y >= maxY || int(intervals.size()) >= maxFrames) {
                done = true;
                return;
            }
            asked = clock.nsecsElapsed() / 1e6;
            // The rows that come into view are bound right here.
            view->setProperty("contentY", std::min(maxY, y + step));
            work.push_back(clock.nsecsElapsed() / 1e6 - asked);
        });
        clock.start();
        // This one frame starts the chain; later frames come from the handler's own steps.
        window.update();
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QObject::disconnect(connection);
        return std::pair{intervals, work};
    };
    // The flick is meant to stop at the end of the grid, with 100000 only as a cap. The slow run
    // stops after 600 intervals, or earlier if the end is reached.
    for (const auto &[step, frames, name] : {std::tuple{1200.0, 100000, "flick 1200 px/frame to the end"},
                                             std::tuple{228.0, 600, "one row (228 px) per frame"}}) {
        const auto [intervals, work] = scroll(step, frames);
        std::printf("  scroll, %s: %zu frames\n", name, intervals.size());
        // 25 ms is one and a half intervals of 16.7 ms: a frame of 24 ms passes, one of 33 ms
        // counts as dropped.
        const auto dropped = std::count_if(intervals.begin(), intervals.end(), [](double v) { return v > 25.0; });
        std::printf("    frame interval  median %6.2f ms, 95th %6.2f ms, max %6.2f ms   (target 16.7 ms, no dropped frames:"
                    " %s, %lld of %zu dropped)\n",
                    percentile(intervals, 0.5), percentile(intervals, 0.95), percentile(intervals, 1.0),
                    verdict(dropped == 0), static_cast<long long>(dropped), intervals.size());
        // Judged by the 95th percentile, unlike the worst-case targets above, so a few slow steps
        // do not fail it.
        std::printf("    GUI work/frame  median %6.2f ms, 95th %6.2f ms, max %6.2f ms   (target < 8 ms, half a frame: %s)\n",
                    percentile(work, 0.5), percentile(work, 0.95), percentile(work, 1.0),
                    verdict(percentile(work, 0.95) < 8));
    }
    // The screen goes while the engine and the window still exist, and before the library whose
    // albums it shows is disposed.
    delete screen;
    library.dispose();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Copied before QGuiApplication is made, which removes the options it knows from argv. The
    // mode therefore has to be the first argument; any other value runs both parts.
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    if (mode != "--grid-only") {
        // The task starts at once and suspends inside run, so it needs the event loop below to
        // finish.
        QCoro::Task<> task = run(dir);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // Polling also works if the task is ready before exec() starts, when a call to quit()
            // would have no effect.
            if (task.isReady())
                app.quit();
        });
        poll.start(10);
        app.exec();
    }
    if (mode == "--palette-only")
        return 0;
    return grid(dir);
}
