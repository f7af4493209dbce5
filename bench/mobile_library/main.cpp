// The mobile library at 412 × 915 under a real X server (run it under
// xvfb-run with QT_QPA_PLATFORM=xcb), over a library of 100,000 tracks:
//
// 1. Scrolling an album page of 1,000 tracks through its collapsing header
//    (0 to 700 px, 4 px per frame) against the same rows in a plain list,
//    interleaved, as GUI time per frame (animations, bindings, polish and
//    the scene graph's sync); target: a ratio of medians of at most 1.3.
// 2. The container transition of an album tile into its page and back, then
//    the same for an artist tile, from the tap (or the pop) until the
//    transition has ended: the GUI thread's processor time of every frame,
//    counted from the end of the previous frame's drawing to the end of this
//    frame's sync (so the page's making, its first layout, animations,
//    polish and sync count; drawing does not); target: none over 32 ms. The
//    first opening, in which the page's types are made for the first time in
//    the process, is shown apart.
//
// Options: --transition-only (part 2 only), --rounds N (openings, default 10).
// The render loop is the basic one, so every step of a frame is on the GUI
// thread and the sync ends where the GUI thread's part of the frame ends.

#include "app/core/configuration/configuration.h"
#include "app/core/media_library/application_media_library.h"
#include "app/localization/localization.h"
#include "app/ui/media_library/library_navigation.h"
#include "app/ui/router/router.h"
#include "app/ui/tests/mobile_root_window.h"
#include "app/utils/covers/cover_image_provider.h"
#include "app/utils/covers/cover_resolver.h"
#include "app/utils/library_chrome/library_chrome.h"
#include "layouts/src/theme/m2_theme.h"
#include "layouts/src/utils/layouts.h"
#include "medialibrary/src/impl/filesystem/database.h"
#include "testing/library_covers.h"
#include "testing/wait_for.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <vector>

namespace {

constexpr int kTracks = 100000;
constexpr int kBigAlbum = 1000;

const char *kScene = R"(
import QtQuick
import QtQuick.Window
import Sonarell.Ui

Window {
    width: 412
    height: 915
    visible: true
    Sonarell {
        anchors.fill: parent
    }
}
)";

// The album page's rows in a list of their own over the whole window.
const char *kPlainList = R"(
import QtQuick
import Sonarell.Layouts

ListItemTable {
    property var source
    model: source
    columnLabels: ["Track", "Artists"]
    cellRoles: ["title", "artists"]
    leadingRole: "number"
}
)";

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t at = std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5));
    return values[at];
}

const char *verdict(bool met)
{
    return met ? "met" : "MISSED";
}

// One album of 1,000 tracks, the rest in albums of ten.
QList<medialibrary::Track> generatedTracks()
{
    QList<medialibrary::Track> tracks;
    tracks.reserve(kTracks);
    for (int i = 0; i < kTracks; ++i) {
        medialibrary::Track::Fields fields;
        const bool big = i < kBigAlbum;
        const int album = big ? 0 : 1 + (i - kBigAlbum) / 10;
        fields.uri = QStringLiteral("/music/bench/%1.flac").arg(i, 6, 10, QLatin1Char('0'));
        fields.title = QStringLiteral("Track %1").arg(i);
        fields.album = big ? QStringLiteral("Big Album") : QStringLiteral("Album %1").arg(album, 5, 10, QLatin1Char('0'));
        fields.albumArtist = QStringLiteral("Artist %1").arg(album % 400, 3, 10, QLatin1Char('0'));
        fields.artists = {fields.albumArtist};
        fields.genres = {QStringLiteral("Genre %1").arg(album % 12)};
        fields.year = 1960 + album % 60;
        fields.trackNumber = big ? i + 1 : (i - kBigAlbum) % 10 + 1;
        fields.timestamp = QDateTime::fromSecsSinceEpoch(1600000000 + i);
        tracks << medialibrary::Track(fields);
    }
    return tracks;
}

QQuickItem *findItem(QQuickItem *item, const QString &name)
{
    if (item->objectName() == name && item->isVisible())
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// GUI time of each frame: from the start of its animations to the end of
// its sync. `step` runs at the start of each frame and says whether to go on.
std::vector<double> measureFrames(QQuickWindow &window, const std::function<bool()> &step, int timeoutMs = 20000)
{
    std::vector<double> frames;
    QElapsedTimer clock;
    bool running = true;
    bool inFrame = false;
    auto started = QObject::connect(&window, &QQuickWindow::afterAnimating, &window, [&] {
        if (!running)
            return;
        clock.start();
        inFrame = true;
        running = step();
        window.update();
    });
    auto synced = QObject::connect(&window, &QQuickWindow::afterSynchronizing, &window, [&] {
        if (inFrame)
            frames.push_back(clock.nsecsElapsed() / 1e6);
        inFrame = false;
    }, Qt::DirectConnection);
    window.update();
    QDeadlineTimer deadline(timeoutMs);
    while (running && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QTest::qWait(50);
    QObject::disconnect(started);
    QObject::disconnect(synced);
    return frames;
}

// The calling thread's processor time in milliseconds.
double threadMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The frames of one container transition, started by `start`: for each, the
// GUI thread's processor time from the end of the previous frame's drawing
// to the end of this frame's sync. Ends with the first frame after the
// transition ran and stopped; `started` tells whether it ran at all.
std::vector<double> transitionFrames(QQuickWindow &window, QQuickItem &stack, const std::function<void()> &start,
                                     bool &started, double &wallMs)
{
    std::vector<double> frames;
    started = false;
    bool ended = false;
    double mark = threadMs();
    auto synced = QObject::connect(&window, &QQuickWindow::afterSynchronizing, &window, [&] {
        if (ended)
            return;
        const double now = threadMs();
        frames.push_back(now - mark);
        const bool running = stack.property("containerRunning").toBool();
        started = started || running;
        ended = started && !running;
    }, Qt::DirectConnection);
    auto drawn = QObject::connect(&window, &QQuickWindow::afterRendering, &window, [&] {
        mark = threadMs();
        if (!ended)
            window.update();
    }, Qt::DirectConnection);
    QElapsedTimer clock;
    clock.start();
    mark = threadMs();
    start();
    window.update();
    QDeadlineTimer deadline(20000);
    while (!ended && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    wallMs = double(clock.elapsed());
    QObject::disconnect(synced);
    QObject::disconnect(drawn);
    QTest::qWait(50);
    return frames;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QSG_RENDER_LOOP", "basic");
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    if (QGuiApplication::platformName() == QStringLiteral("offscreen")) {
        std::printf("needs a display (run under xvfb-run with QT_QPA_PLATFORM=xcb)\n");
        return 1;
    }
    QTemporaryDir dir;
    if (!mobiletest::startLibrary(dir.filePath(QStringLiteral("config")), generatedTracks())) {
        std::printf("the generated library could not be stored\n");
        return 1;
    }
    ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();

    // Covers as the program draws them: the generated tracks have no files,
    // so every album shows the default cover.
    testsupport::useLibraryCovers();

    ThemeBuildContext context;
    AnimationDuration durations;
    durations.fast = std::chrono::milliseconds(150);
    durations.medium = std::chrono::milliseconds(300);
    durations.slow = std::chrono::milliseconds(450);
    ThemeData data = createM2Theme(QColor::fromRgba(0xFF651FFF), context, ThemeMode::light, durations);
    data.extensions.layoutVariant = LayoutVariantThemeExtension{LayoutVariant::mobile};
    data.extensions.materialStandard = MaterialStandard{2};
    Theme theme(std::move(data));
    Layouts::instance().setTheme(&theme);

    Router &router = Router::instance();
    router.go(QStringLiteral("/media-library/albums"));
    QQmlApplicationEngine engine;
    engine.addImageProvider(CoverResolver::providerName, new CoverImageProvider(&CoverResolver::instance()));
    engine.loadData(kScene);
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!window || !QTest::qWaitForWindowExposed(window))
        return 1;
    bool transitionOnly = false;
    int rounds = 10;
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) == QStringLiteral("--transition-only"))
            transitionOnly = true;
        else if (arguments.at(i) == QStringLiteral("--rounds") && i + 1 < arguments.size())
            rounds = std::max(2, arguments.at(++i).toInt());
    }
    std::printf("mobile library, 412 x 915, %lld tracks in %lld albums\n",
                static_cast<long long>(library.tracks().size()), static_cast<long long>(library.albums().size()));

    // 1. The album page of 1,000 tracks against a plain list of its rows.
    if (!transitionOnly) {
    medialibrary::Album big;
    for (const auto &album : library.albums()) {
        if (album.album() == QStringLiteral("Big Album"))
            big = album;
    }
    testsupport::waitFor(LibraryNavigation::navigateToAlbum(library, {big.album(), big.albumArtist(), big.year()}));
    QDeadlineTimer ready(10000);
    QQuickItem *pageFlickable = nullptr;
    while (!ready.hasExpired()) {
        pageFlickable = findItem(window->contentItem(), QStringLiteral("heroFlickable"));
        if (pageFlickable && pageFlickable->property("interactive").toBool())
            break;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    QQuickItem *albumScreen = findItem(window->contentItem(), QStringLiteral("albumScreen"));
    if (!pageFlickable || !albumScreen) {
        std::printf("the album page did not open\n");
        return 1;
    }
    QQmlComponent plainComponent(&engine);
    plainComponent.setData(kPlainList, QUrl());
    auto *plain = qobject_cast<QQuickItem *>(plainComponent.createWithInitialProperties(
        {{QStringLiteral("source"), albumScreen->property("album")}}));
    if (!plain) {
        std::printf("%s\n", qPrintable(plainComponent.errorString()));
        return 1;
    }
    plain->setParentItem(window->contentItem());
    plain->setSize(QSizeF(window->width(), window->height()));
    plain->setZ(100);
    plain->setVisible(false);
    QTest::qWait(300);
    QQuickItem *plainView = plain->property("view").value<QQuickItem *>();
    QQuickItem *plainFlickable = plainView ? plainView->property("list").value<QQuickItem *>() : nullptr;
    if (!plainFlickable) {
        std::printf("the plain list was not made\n");
        return 1;
    }
    const auto scroll = [&](QQuickItem *flickable) {
        flickable->setProperty("contentY", 0.0);
        QTest::qWait(100);
        double y = 0;
        return measureFrames(*window, [&] {
            y += 4;
            flickable->setProperty("contentY", y);
            return y < 700;
        });
    };
    std::vector<double> pageMedians;
    std::vector<double> plainMedians;
    std::vector<double> pageAll;
    for (int round = 0; round < 4; ++round) {
        plain->setVisible(false);
        QTest::qWait(100);
        const auto page = scroll(pageFlickable);
        plain->setVisible(true);
        QTest::qWait(100);
        const auto list = scroll(plainFlickable);
        pageMedians.push_back(percentile(page, 0.5));
        plainMedians.push_back(percentile(list, 0.5));
        pageAll.insert(pageAll.end(), page.begin(), page.end());
    }
    plain->setVisible(false);
    const double ratio = percentile(pageMedians, 0.5) / std::max(1e-6, percentile(plainMedians, 0.5));
    std::printf("  album page of %d tracks, collapsing header 0-700 px, 4 px per frame, 4 interleaved rounds\n", kBigAlbum);
    std::printf("    GUI time per frame: page median %6.3f ms (95th %6.3f, max %6.3f), plain list median %6.3f ms\n",
                percentile(pageMedians, 0.5), percentile(pageAll, 0.95), percentile(pageAll, 1.0),
                percentile(plainMedians, 0.5));
    std::printf("    ratio %.2f   (target <= 1.3: %s)\n", ratio, verdict(ratio <= 1.3));
    delete plain;
    }

    // 2. The container transition, from the first album tile and back, then
    // from the first artist tile and back.
    const auto transition = [&](const QString &tab, const QString &tileName, const char *label) -> bool {
        std::vector<double> opening;
        // The longest frame of each opening, in order.
        std::vector<double> openingLongest;
        std::vector<double> closing;
        std::vector<double> openingWall;
        std::vector<double> closingWall;
        int notRun = 0;
        const int kRounds = rounds;
        for (int round = 0; round < kRounds; ++round) {
            router.go(tab);
            QTest::qWait(600);
            QQuickItem *tile = findItem(window->contentItem(), tileName);
            QQuickItem *stack = findItem(window->contentItem(), QStringLiteral("homeStack"));
            if (!tile || !stack) {
                std::printf("no %s tile\n", label);
                return false;
            }
            bool ran = false;
            double wall = 0;
            const auto open = transitionFrames(*window, *stack, [&] {
                // A tap on the tile's picture, as a user opens it.
                const QPointF at = tile->mapToScene(QPointF(tile->width() / 2, tile->width() / 2));
                QTest::mouseClick(window, Qt::LeftButton, {}, at.toPoint());
            }, ran, wall);
            notRun += ran ? 0 : 1;
            if (round > 0)
                opening.insert(opening.end(), open.begin(), open.end());
            openingLongest.push_back(open.empty() ? 0.0 : *std::max_element(open.begin(), open.end()));
            openingWall.push_back(wall);
            QTest::qWait(400);
            const auto close = transitionFrames(*window, *stack, [&] { router.pop(); }, ran, wall);
            notRun += ran ? 0 : 1;
            closing.insert(closing.end(), close.begin(), close.end());
            closingWall.push_back(wall);
        }
        const auto over = [](const std::vector<double> &frames) {
            return std::count_if(frames.begin(), frames.end(), [](double v) { return v > 32.0; });
        };
        const std::vector<double> laterLongest(openingLongest.begin() + 1, openingLongest.end());
        const auto overAll = over(opening) + (openingLongest.front() > 32.0 ? 1 : 0);
        std::printf("  container transition of an %s tile, from the tap or pop to its end (%d rounds)\n", label, kRounds);
        std::printf("    first opening (the page's types made for the first time): longest frame %6.2f ms\n",
                    openingLongest.front());
        std::printf("    later openings: %zu frames, GUI processor time per frame median %6.2f ms; longest frame of "
                    "each opening median %6.2f ms, max %6.2f ms; %lld frames over 32 ms; %.0f ms to its end "
                    "(median)\n",
                    opening.size(), percentile(opening, 0.5), percentile(laterLongest, 0.5),
                    percentile(laterLongest, 1.0), static_cast<long long>(over(opening)),
                    percentile(openingWall, 0.5));
        std::printf("    closing: %zu frames, GUI processor time per frame median %6.2f ms, max %6.2f ms, %lld over "
                    "32 ms; %.0f ms to its end (median)\n",
                    closing.size(), percentile(closing, 0.5), percentile(closing, 1.0),
                    static_cast<long long>(over(closing)), percentile(closingWall, 0.5));
        if (notRun > 0)
            std::printf("    %d of %d transitions did not run\n", notRun, 2 * kRounds);
        std::printf("    (target: no frame over 32 ms: %s; later openings and closings: %s)\n",
                    verdict(notRun == 0 && overAll + over(closing) == 0),
                    verdict(notRun == 0 && over(opening) + over(closing) == 0));
        return true;
    };
    if (!transition(QStringLiteral("/media-library/albums"), QStringLiteral("albumItem"), "album"))
        return 1;
    if (!transition(QStringLiteral("/media-library/artists"), QStringLiteral("artistItem"), "artist"))
        return 1;
    engine.clearComponentCache();
    return 0;
}
