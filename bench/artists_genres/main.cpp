// The artists and genres tabs and the artist page on a generated library of
// 10,000 artists and 1,000 genres (needs a display; run under xvfb-run with
// QT_QPA_PLATFORM=xcb, a Release build):
// - the time from switching to each tab to its first frame;
// - the names model's reset on a new sort;
// - the frame times while the artists grid scrolls;
// - opening the page of an artist with 2,000 tracks on 200 albums, from the
//   tap to the page's first frame;
// - the longest stall of the event loop while 200 artist pictures (about
//   200 KB JPEGs, each answered after 50 ms) arrive from a local fake of the
//   picture service, with the requests in flight and the notifications.
//
// Usage: bench_artists_genres
#include "bench/common/library_bench.h"
#include "app/core/media_library/application_media_library.h"
#include "app/core/media_player/media_player.h"
#include "app/localization/localization.h"
#include "app/state/artist_image_notifier.h"
#include "app/state/tests/picture_server.h"
#include "app/ui/media_library/library_names_model.h"
#include "app/ui/media_library/library_navigation.h"
#include "app/ui/router/router.h"
#include "app/utils/covers/cover_image_provider.h"
#include "app/utils/covers/cover_resolver.h"
#include "bench/common/bench_support.h"
#include "layouts/src/theme/m2_theme.h"
#include "layouts/src/theme/theme.h"
#include "layouts/src/utils/layouts.h"
#include "medialibrary/src/impl/filesystem/database.h"
#include "testing/library_covers.h"
#include "testing/wait_for.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <vector>

Q_IMPORT_QML_PLUGIN(Sonarell_ArtistScreenPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_GenreScreenPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LibraryScreensPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_UiPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_MediaPlayerPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_StatePlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_UtilsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LayoutsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_ShapesPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LocalizationPlugin)

using namespace std::chrono_literals;

namespace {

constexpr int kArtists = 10000;
constexpr int kGenres = 1000;
constexpr int kBigAlbums = 200;
constexpr int kBigTracks = 2000;
const QString kBigArtist = QStringLiteral("Big Artist");

using benchsupport::percentile;
using benchsupport::verdict;

// One track per artist (genre i mod 1,000), and 2,000 tracks of one artist
// on 200 albums.
QList<medialibrary::Track> generatedTracks()
{
    QList<medialibrary::Track> tracks;
    tracks.reserve(kArtists + kBigTracks);
    for (int i = 0; i < kArtists; ++i) {
        medialibrary::Track::Fields fields;
        fields.uri = QStringLiteral("/music/bench/artist-%1.flac").arg(i, 5, 10, QLatin1Char('0'));
        fields.title = QStringLiteral("Song %1").arg(i);
        fields.album = QStringLiteral("Album %1").arg(i, 5, 10, QLatin1Char('0'));
        fields.albumArtist = QStringLiteral("Artist %1").arg(i, 5, 10, QLatin1Char('0'));
        fields.artists = {fields.albumArtist};
        fields.genres = {QStringLiteral("Genre %1").arg(i % kGenres, 4, 10, QLatin1Char('0'))};
        fields.year = 1960 + i % 60;
        fields.trackNumber = 1;
        fields.timestamp = QDateTime::fromSecsSinceEpoch(1600000000 + i);
        tracks << medialibrary::Track(fields);
    }
    for (int i = 0; i < kBigTracks; ++i) {
        medialibrary::Track::Fields fields;
        fields.uri = QStringLiteral("/music/bench/big-%1.flac").arg(i, 5, 10, QLatin1Char('0'));
        fields.title = QStringLiteral("Big song %1").arg(i);
        fields.album = QStringLiteral("Big Album %1").arg(i % kBigAlbums, 3, 10, QLatin1Char('0'));
        fields.albumArtist = kBigArtist;
        fields.artists = {kBigArtist};
        fields.genres = {QStringLiteral("Genre 0000")};
        fields.year = 1990 + (i % kBigAlbums) % 30;
        fields.trackNumber = i / kBigAlbums + 1;
        fields.timestamp = QDateTime::fromSecsSinceEpoch(1500000000 + i);
        tracks << medialibrary::Track(fields);
    }
    return tracks;
}

// A JPEG of about 200 KB.
QByteArray makePicture()
{
    QImage image(640, 640, QImage::Format_RGB32);
    QRandomGenerator random{7};
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb((x * 3 + random.bounded(60)) & 255, (y * 2 + random.bounded(60)) & 255, random.bounded(256));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return bytes;
}

void sort(bool ascending, bool timestamp)
{
    medialibrary::SortChanges changes;
    changes.artistSortType = timestamp ? medialibrary::ArtistSortType::timestamp : medialibrary::ArtistSortType::artist;
    changes.artistSortAscending = ascending;
    changes.genreSortType = timestamp ? medialibrary::GenreSortType::timestamp : medialibrary::GenreSortType::genre;
    changes.genreSortAscending = ascending;
    testsupport::waitFor(ApplicationMediaLibrary::instance().populate(changes));
}

// Makes a view and waits for the first frame that holds it; its time. The
// window reports swapped frames from its render thread, queued: a report may
// still arrive after the wait, so what it writes lives on the heap.
double firstFrame(QQuickWindow &window, const std::function<QQuickItem *()> &make, QQuickItem *&made)
{
    struct State
    {
        QElapsedTimer clock;
        bool armed = false;
        bool swapped = false;
        double elapsed = 0;
    };
    auto state = std::make_shared<State>();
    auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [state] {
        if (state->armed && !state->swapped) {
            state->swapped = true;
            state->elapsed = state->clock.nsecsElapsed() / 1e6;
        }
    });
    state->clock.start();
    made = make();
    state->armed = made != nullptr;
    window.update();
    QDeadlineTimer deadline(20000);
    while (!state->swapped && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QObject::disconnect(connection);
    return state->elapsed;
}

int run(const QTemporaryDir &dir)
{
    if (benchsupport::lacksDisplay())
        return 1;
    const QString config = benchsupport::startSettings(dir);
    ApplicationMediaLibrary &library = benchsupport::openLibrary(config);
    testsupport::waitFor(library.database().insertTracks(generatedTracks()));
    sort(true, false);
    std::printf("library: %lld artists, %lld genres, %lld tracks; window 1280 x 800\n",
                static_cast<long long>(library.artists().size()), static_cast<long long>(library.genres().size()),
                static_cast<long long>(library.tracks().size()));

    // The picture cache (pictures on) over a local fake service.
    QNetworkAccessManager network;
    testsupport::PictureServer server;
    const QByteArray picture = makePicture();
    server.delay = 50ms;
    server.handler = [&picture](const QString &) { return testsupport::PictureServer::Answer{200, picture}; };
    ArtistImageNotifier::Options pictureOptions;
    pictureOptions.folder = QDir(config).filePath(QStringLiteral("ArtistImages"));
    // Off until the pictures part: the tiles show the default picture and
    // nothing is asked meanwhile.
    bool picturesOn = false;
    pictureOptions.enabled = [&picturesOn] { return picturesOn; };
    const QString hostPort = server.hostPort();
    pictureOptions.client = [hostPort] {
        return api::WebServiceClient::Options{hostPort, QStringLiteral("key"), QStringLiteral("http"), 15s};
    };
    pictureOptions.network = &network;
    ArtistImageNotifier::ensureInitialized(std::move(pictureOptions));
    ArtistImageNotifier &pictures = ArtistImageNotifier::instance();
    // The service stays unasked until the pictures part: artists have no
    // picture yet and the tiles show the default one.
    bool servicePaused = true;
    server.handler = [&](const QString &) {
        return servicePaused ? testsupport::PictureServer::Answer{503, {}, "text/plain"}
                             : testsupport::PictureServer::Answer{200, picture};
    };

    CoverResolver::Environment covers = testsupport::libraryCovers();
    covers.artistFile = [](const medialibrary::Artist &artist) -> QCoro::Task<std::optional<QString>> {
        co_return co_await ArtistImageNotifier::instance().getFile(artist);
    };
    covers.defaultArtistFile = []() -> QCoro::Task<QString> {
        co_return co_await ArtistImageNotifier::instance().getDefaultFile();
    };
    CoverResolver::instance().setEnvironment(std::move(covers));

    // The model's reset on a new sort (the library's reload not counted).
    for (bool artists : {true, false}) {
        std::unique_ptr<LibraryNamesModel> model;
        if (artists)
            model = std::make_unique<ArtistsModel>();
        else
            model = std::make_unique<GenresModel>();
        model->setLibrary(&library);
        std::vector<double> resets;
        bool ascending = true;
        for (int round = 0; round < 6; ++round) {
            ascending = !ascending;
            sort(ascending, round % 2);
            QElapsedTimer clock;
            clock.start();
            model->refresh();
            resets.push_back(clock.nsecsElapsed() / 1e6);
        }
        std::printf("%s model reset (new sort): median %.3f ms, max %.3f ms   (target <= 5 ms: %s; %d resets)\n",
                    artists ? "artists" : "genres ", percentile(resets, 0.5), percentile(resets, 1.0),
                    verdict(percentile(resets, 1.0) <= 5), model->resets());
    }
    sort(true, false);

    const auto theme = benchsupport::useDesktopTheme();
    QQmlEngine engine;
    engine.addImageProvider(CoverResolver::providerName, new CoverImageProvider(&CoverResolver::instance()));
    QQuickWindow window;
    if (!benchsupport::showWindow(window, *theme))
        return 1;

    const auto component = [&engine](const char *url) {
        auto *made = new QQmlComponent(&engine, QUrl(QString::fromLatin1(url)), &engine);
        benchsupport::loaded(*made);
        return made;
    };
    QQmlComponent *artistsTab = component("qrc:/qt-project.org/imports/Sonarell/LibraryScreens/artists/ArtistsScreen.qml");
    QQmlComponent *genresTab = component("qrc:/qt-project.org/imports/Sonarell/LibraryScreens/genres/GenresScreen.qml");
    QQmlComponent *artistPage = component("qrc:/qt-project.org/imports/Sonarell/ArtistScreen/ArtistScreen.qml");
    if (artistsTab->isError() || genresTab->isError() || artistPage->isError())
        return 1;
    const auto place = [&window](QObject *object) {
        auto *item = qobject_cast<QQuickItem *>(object);
        item->setParentItem(window.contentItem());
        item->setSize(QSizeF(window.width(), window.height()));
        return item;
    };

    // Tab switches: the tab's view is made and shown; the clock stops when
    // the frame that holds it has been swapped.
    for (const auto &[tab, name] : {std::pair{artistsTab, "artists"}, std::pair{genresTab, "genres "}}) {
        std::vector<double> switches;
        QQuickItem *screen = nullptr;
        for (int round = 0; round < 6; ++round) {
            if (screen) {
                // The pictures asked for settle before the tab goes.
                QTest::qWait(1500);
                delete screen;
                screen = nullptr;
                QTest::qWait(200);
            }
            QQmlComponent *made = tab;
            switches.push_back(firstFrame(window, [&] { return place(made->create()); }, screen));
        }
        std::printf("%s tab switch to 1st frame: first %.1f ms, median of the next 5 %.1f ms, max %.1f ms"
                    "   (target <= 300 ms: %s)\n",
                    name, switches.front(), percentile(std::vector<double>(switches.begin() + 1, switches.end()), 0.5),
                    percentile(switches, 1.0), verdict(percentile(switches, 1.0) <= 300));
        QTest::qWait(1500);
        delete screen;
        QTest::qWait(200);
    }

    // Scrolling the artists grid: one row (178 + 16 px) per frame over 600
    // frames, then 1200 px per frame to the end. A frame later than 25 ms
    // counts as dropped; the GUI work per frame is the binding of the rows
    // that came into view.
    QQuickItem *screen = place(artistsTab->create());
    QQuickItem *view = screen->property("view").value<QQuickItem *>();
    QTest::qWait(500);
    auto scroll = [&](double step, int maxFrames) {
        // Written by the queued frame reports: kept on the heap (see firstFrame).
        struct State
        {
            std::vector<double> intervals;
            std::vector<double> work;
            QElapsedTimer clock;
            double last = 0;
            double asked = 0;
            bool done = false;
        };
        auto state = std::make_shared<State>();
        const double maxY = view->property("contentHeight").toDouble() - view->height();
        view->setProperty("contentY", 0.0);
        QTest::qWait(100);
        QPointer<QQuickItem> scrolled(view);
        auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [state, scrolled, maxY, step, maxFrames] {
            if (state->done || !scrolled)
                return;
            const double now = state->clock.nsecsElapsed() / 1e6;
            if (state->asked > 0)
                state->intervals.push_back(now - state->last);
            state->last = now;
            const double y = scrolled->property("contentY").toDouble();
            if (y >= maxY || int(state->intervals.size()) >= maxFrames) {
                state->done = true;
                return;
            }
            state->asked = state->clock.nsecsElapsed() / 1e6;
            scrolled->setProperty("contentY", std::min(maxY, y + step));
            state->work.push_back(state->clock.nsecsElapsed() / 1e6 - state->asked);
        });
        state->clock.start();
        window.update();
        while (!state->done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QObject::disconnect(connection);
        return std::pair{state->intervals, state->work};
    };
    for (const auto &[step, frames, name] : {std::tuple{194.0, 600, "one row (194 px) per frame"},
                                             std::tuple{1200.0, 100000, "1200 px per frame to the end"}}) {
        const auto [intervals, work] = scroll(step, frames);
        const auto dropped = std::count_if(intervals.begin(), intervals.end(), [](double v) { return v > 25.0; });
        std::printf("artists grid scroll, %s: %zu frames\n", name, intervals.size());
        std::printf("  frame interval median %.2f ms, 95th %.2f ms, max %.2f ms, %lld of %zu over 25 ms\n",
                    percentile(intervals, 0.5), percentile(intervals, 0.95), percentile(intervals, 1.0),
                    static_cast<long long>(dropped), intervals.size());
        std::printf("  GUI work/frame median %.2f ms, 95th %.2f ms, max %.2f ms\n", percentile(work, 0.5),
                    percentile(work, 0.95), percentile(work, 1.0));
    }
    view->setProperty("contentY", 0.0);
    QTest::qWait(500);

    // 200 artist pictures arrive while the tab shows the first artists.
    {
        servicePaused = false;
        picturesOn = true;
        const int before = pictures.notifications();
        benchsupport::StallMeter stall;
        QElapsedTimer clock;
        clock.start();
        stall.start();
        for (int i = 0; i < 200; ++i)
            pictures.getFile(library.artists().at(i));
        QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired()) {
            int present = 0;
            for (int i = 0; i < 200; ++i)
                present += QFileInfo(pictures.pictureFile(library.artists().at(i).artist())).size() > 0;
            if (present == 200 && pictures.active() == 0)
                break;
            QTest::qWait(20);
        }
        const double elapsed = clock.nsecsElapsed() / 1e6;
        QTest::qWait(1000);
        const qint64 longest = stall.stop();
        std::printf("200 artist pictures (%lld KB JPEG, 50 ms answers): all in %.0f ms; longest GUI stall %lld ms"
                    "   (target <= 16 ms: %s); requests sent %d (seen by the server %d), at most %d in flight (limit 10);"
                    " notifications %d\n",
                    static_cast<long long>(picture.size() / 1024), elapsed, static_cast<long long>(longest),
                    verdict(longest <= 16), pictures.requests(), int(server.queries.size()),
                    pictures.maximumActive(), pictures.notifications() - before);
    }
    QTest::qWait(1500);
    delete screen;
    QTest::qWait(200);

    // Opening the artist with 2,000 tracks: the tracks and albums are read,
    // the route pushed and the page made; the clock stops at its first frame.
    std::vector<double> opens;
    for (int round = 0; round < 5; ++round) {
        Router::instance().go(QStringLiteral("/media-library/artists"));
        QQuickItem *page = nullptr;
        opens.push_back(firstFrame(window, [&]() -> QQuickItem * {
            testsupport::waitFor(LibraryNavigation::navigateToArtist(library, {kBigArtist}));
            QQuickItem *made = place(artistPage->create());
            made->setProperty("page", QVariant::fromValue(Router::instance().homePagesList().constLast().value<QObject *>()));
            return made;
        }, page));
        std::printf("  artist page round %d: %.1f ms\n", round, opens.back());
        QTest::qWait(1500);
        std::printf("  artist page round %d: deleting\n", round);
        delete page;
        QTest::qWait(200);
    }
    std::printf("artist page with %d tracks on %d albums, tap to 1st frame: first %.1f ms, median %.1f ms, max %.1f ms"
                "   (target <= 300 ms: %s)\n",
                kBigTracks, kBigAlbums, opens.front(), percentile(opens, 0.5), percentile(opens, 1.0),
                verdict(percentile(opens, 1.0) <= 300));
    pictures.dispose();
    library.dispose();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    return run(dir);
}
