// Memory while browsing every library screen for a long time, under a real
// X server (run it under xvfb-run with QT_QPA_PLATFORM=xcb): the root view
// at 412 x 915 in the mobile layout (--desktop: 1280 x 800, the desktop one)
// over a generated library whose albums each have a cover of their own
// (800 x 800 JPEG files in the covers folder, as a scan leaves them). A
// driver goes round every screen as a user would, as fast as the screens
// settle: each tab, scrolled to its end and back; album, artist and genre
// pages (the next few of the library each round), scrolled; the search page
// with a query; the settings; back each time. Every minute it prints the
// resident memory (VmRSS), the private memory (USS: Private_Clean +
// Private_Dirty of smaps_rollup) and what the decoded covers hold; at the
// end the growth from the first minute's figure to the last.
//
//   bench_browse_memory [minutes (60)] [tracks (2000)] [--desktop] [--keep-idle-covers]
//
// --keep-idle-covers lets the decoded-cover cache keep pictures no view shows
// up to its whole 200 MiB, as it did before it had a cap of its own for them.

#include "app/core/configuration/configuration.h"
#include "app/core/media_library/application_media_library.h"
#include "app/localization/localization.h"
#include "app/ui/media_library/library_navigation.h"
#include "app/ui/router/router.h"
#include "app/utils/covers/cover_image_provider.h"
#include "app/utils/covers/cover_resolver.h"
#include "app/utils/library_chrome/library_chrome.h"
#include "layouts/src/theme/m2_theme.h"
#include "layouts/src/utils/layouts.h"
#include "medialibrary/src/impl/filesystem/database.h"
#include "testing/library_covers.h"
#include "testing/wait_for.h"

#include <QBuffer>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <malloc.h>

namespace {

// Ties the two generators together: generatedTracks() puts tracks 0 to 9 in album 0, 10 to 19 in
// album 1 and so on, and writeCovers() starts a new picture at the same boundaries. It is also the
// least track count main() accepts, one whole album.
constexpr int kAlbumSize = 10;

// main() casts the first root object to QQuickWindow, so the root must stay a Window. The view is
// anchored to it, so resizing the window picks the view's size.
const char *kScene = R"(
import QtQuick
import QtQuick.Window
import Sonarell.Ui

Window {
    visible: true
    Sonarell {
        anchors.fill: parent
    }
}
)";

// Returns the second word of the field's line: "VmRSS:   123456 kB" is simplified to single spaces
// and gives 123456. The colon in the match keeps a field from matching a longer name that starts
// the same way. The result is -1 when the file does not open or has no such field.
qint64 procKiB(const char *file, const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/%1").arg(QString::fromLatin1(file)));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.simplified().split(' ').value(1).toLongLong();
    }
    return -1;
}

struct Memory
{
    qint64 rssKiB = -1;
    qint64 ussKiB = -1;
};

// The files are opened anew for each field, so the figures of one reading lie a few moments apart.
Memory memoryNow()
{
    return {procKiB("status", "VmRSS"),
            procKiB("smaps_rollup", "Private_Clean") + procKiB("smaps_rollup", "Private_Dirty")};
}

// The picture depends on i alone, so runs are comparable. Hues step by 37 degrees: album 10 runs
// from (370 % 360) = 10 to (490 % 360) = 130. As 37 and 360 share no factor, the starting hue
// repeats only after 360 albums. At 4 bytes a pixel the full picture takes 2,560,000 bytes
// decoded, about 2.4 MiB, however small its JPEG.
QByteArray coverJpeg(int i)
{
    QImage image(800, 800, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 800, 800);
    gradient.setColorAt(0, QColor::fromHsv((i * 37) % 360, 200, 220));
    gradient.setColorAt(1, QColor::fromHsv((i * 37 + 120) % 360, 160, 90));
    painter.fillRect(image.rect(), gradient);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

// Everything derives from the index. Track 1234 is in album 1234 / 10 = 123, so it gets "Album
// 00123", "Artist 003" (123 % 60), "Genre 3" (123 % 12), the year 1963 and track number 5. 2000
// tracks thus make 200 albums, 60 artists and 12 genres.
QList<medialibrary::Track> generatedTracks(int count)
{
    QList<medialibrary::Track> tracks;
    tracks.reserve(count);
    for (int i = 0; i < count; ++i) {
        medialibrary::Track::Fields fields;
        const int album = i / kAlbumSize;
        fields.uri = QStringLiteral("/music/bench/%1.flac").arg(i, 6, 10, QLatin1Char('0'));
        fields.title = QStringLiteral("Track %1").arg(i);
        // Padded with zeros so that sorting as text agrees with the numbers: 00002 comes before
        // 00010.
        fields.album = QStringLiteral("Album %1").arg(album, 5, 10, QLatin1Char('0'));
        fields.albumArtist = QStringLiteral("Artist %1").arg(album % 60, 3, 10, QLatin1Char('0'));
        fields.artists = {fields.albumArtist};
        fields.genres = {QStringLiteral("Genre %1").arg(album % 12)};
        fields.year = 1960 + album % 60;
        fields.trackNumber = i % kAlbumSize + 1;
        fields.timestamp = QDateTime::fromSecsSinceEpoch(1600000000 + i);
        tracks << medialibrary::Track(fields);
    }
    return tracks;
}

// The cover files a scan would have left: one picture per album, in the
// covers folder under each of its tracks' names.
void writeCovers(const QString &folder, const QList<medialibrary::Track> &tracks)
{
    QDir().mkpath(folder);
    // Kept outside the loop so that the ten tracks of an album share one encoding. This relies on
    // the tracks being in generatedTracks() order, with albums in unbroken runs.
    QByteArray jpeg;
    for (int i = 0; i < tracks.size(); ++i) {
        if (i % kAlbumSize == 0)
            jpeg = coverJpeg(i / kAlbumSize);
        // The library's own mapping from track to cover file names the file, so the names here
        // follow it if it changes.
        QFile file(medialibrary::MediaLibrary::trackUriToCoverFile(folder, tracks.at(i).uri()));
        if (file.open(QIODevice::WriteOnly))
            file.write(jpeg);
    }
}

// Searches depth first through the visual tree, the item itself before its children, and returns
// the first match. isVisible() is also false under a hidden parent, so an item of the same name on
// a hidden page is passed over. The starting item must not be null.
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

// qWait() keeps the event loop running, so animations, image loads and page changes go on during
// the pause; a plain sleep would hold them all up.
void settle(int ms)
{
    QTest::qWait(ms);
}

// Scrolls a Flickable to its end in screen-sized steps, then back.
void scrollThrough(QQuickItem *flickable, int maxSteps = 40)
{
    if (!flickable)
        return;
    // Steps of 90% of the height leave an overlap between screens, and the floor of 100 keeps the
    // steps moving if the item has no height yet. With a height of 800 and content of 5000 the
    // stops are 720, 1440, 2160, 2880, 3600 and 4200. At most maxSteps steps are taken, so 40 of
    // them cover 28,800 pixels at that height.
    const double page = std::max(100.0, flickable->height() * 0.9);
    for (int step = 0; step < maxSteps; ++step) {
        // Worked out again at each step, since the content height can change while scrolling.
        // Content shorter than the view gives a negative end, and the loop stops at once.
        const double end = flickable->property("contentHeight").toDouble() - flickable->height();
        const double y = flickable->property("contentY").toDouble();
        if (y >= end - 1)
            break;
        flickable->setProperty("contentY", std::min(end, y + page));
        settle(60);
    }
    flickable->setProperty("contentY", 0.0);
    settle(100);
}

// Asks the shell for its current screen and that screen for its flickable, so the result holds for
// the present route only and must be fetched again after each change. A missing link gives null,
// which scrollThrough() accepts.
QQuickItem *tabFlickable(QQuickWindow &window)
{
    QQuickItem *shell = findItem(window.contentItem(), QStringLiteral("libraryShell"));
    // The second search follows QObject parents rather than the visual tree, and takes the shell
    // even when it is not visible.
    if (!shell)
        shell = window.contentItem()->findChild<QQuickItem *>(QStringLiteral("libraryShell"));
    if (!shell)
        return nullptr;
    QObject *screen = shell->property("screen").value<QObject *>();
    return screen ? screen->property("flickable").value<QQuickItem *>() : nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // The style has to be chosen before any QML that uses Qt Quick Controls is loaded.
    QQuickStyle::setStyle(QStringLiteral("Material"));
    if (QGuiApplication::platformName() == QStringLiteral("offscreen")) {
        std::printf("needs a display (run under xvfb-run with QT_QPA_PLATFORM=xcb)\n");
        return 1;
    }
    int minutes = 60;
    int trackCount = 2000;
    bool desktop = false;
    bool keepIdle = false;
    QStringList numbers;
    for (const QString &argument : QCoreApplication::arguments().mid(1)) {
        if (argument == QStringLiteral("--desktop"))
            desktop = true;
        else if (argument == QStringLiteral("--keep-idle-covers"))
            keepIdle = true;
        else
            numbers << argument;
    }
    // Text that is not a number reads as 0 and so becomes 1 minute.
    if (!numbers.isEmpty())
        minutes = std::max(1, numbers.at(0).toInt());
    if (numbers.size() > 1)
        trackCount = std::max(kAlbumSize, numbers.at(1).toInt());

    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("config"));
    QDir().mkpath(config);
    // Set before the configuration, the localization and the library are initialized, so the run's
    // own folder is in place when they start.
    qputenv("SONARELL_CACHE_DIRECTORY", config.toUtf8());
    testsupport::waitFor(Configuration::ensureInitialized());
    testsupport::waitFor(Localization::ensureInitialized(Localization::fallbackLanguage()));
    ApplicationMediaLibrary::Options options;
    options.cache = config;
    testsupport::waitFor(ApplicationMediaLibrary::ensureInitialized(options));
    ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
    const QList<medialibrary::Track> tracks = generatedTracks(trackCount);
    writeCovers(library.covers(), tracks);
    // The tracks go straight into the database, as no audio files exist to scan; populate() has to
    // come after it to pick them up.
    testsupport::waitFor(library.database().insertTracks(tracks));
    testsupport::waitFor(library.populate());
    LibraryChrome::Dependencies chrome;
    chrome.library = &library;
    chrome.configuration = &Configuration::instance();
    LibraryChrome::instance().setDependencies(std::move(chrome));

    testsupport::useLibraryCovers();
    // As the program's start-up does.
    CoverImageCache::shared()->setCapacity(209715200);
    // 209715200 is 200 x 1024 x 1024, the same as the whole capacity, so the idle limit no longer
    // bites before the total does.
    if (keepIdle)
        CoverImageCache::shared()->setIdleCapacity(209715200);

    ThemeBuildContext context;
    AnimationDuration durations;
    durations.fast = std::chrono::milliseconds(150);
    durations.medium = std::chrono::milliseconds(300);
    durations.slow = std::chrono::milliseconds(450);
    ThemeData data = createM2Theme(QColor::fromRgba(0xFF651FFF), context, ThemeMode::light, durations);
    data.extensions.layoutVariant = LayoutVariantThemeExtension{desktop ? LayoutVariant::desktop : LayoutVariant::mobile};
    data.extensions.materialStandard = MaterialStandard{2};
    // Layouts is handed a bare pointer, so the theme must outlive the views. Being declared before
    // the engine, it is destroyed after it.
    Theme theme(std::move(data));
    Layouts::instance().setTheme(&theme);

    Router &router = Router::instance();
    router.go(QStringLiteral("/media-library/albums"));
    QQmlApplicationEngine engine;
    // The engine takes ownership of the provider. It must be registered before the scene loads, or
    // the first covers would ask for a provider the engine does not know.
    engine.addImageProvider(CoverResolver::providerName, new CoverImageProvider(&CoverResolver::instance()));
    engine.loadData(kScene);
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!window)
        return 1;
    window->resize(desktop ? QSize(1280, 800) : QSize(412, 915));
    if (!QTest::qWaitForWindowExposed(window))
        return 1;
    settle(1000);

    std::printf("browsing every screen for %d minutes, %s layout, %lld tracks in %lld albums with a cover each%s\n",
                minutes, desktop ? "desktop" : "mobile", static_cast<long long>(library.tracks().size()),
                static_cast<long long>(library.albums().size()),
                keepIdle ? "; covers no view shows kept up to 200 MiB" : "");
    QElapsedTimer clock;
    clock.start();
    QList<Memory> perMinute;
    // Called for minutes 0, 1, 2 and so on without gaps, so the index in perMinute is the minute;
    // the final growth figure depends on that.
    const auto print = [&](int minute) {
        const Memory now = memoryNow();
        const CoverImageCache &cache = *CoverImageCache::shared();
        std::printf("minute %3d: VmRSS %7.1f MiB, USS %7.1f MiB; decoded covers %6.1f MiB (%d, %.1f MiB shown by no "
                    "view)\n",
                    minute, now.rssKiB / 1024.0, now.ussKiB / 1024.0, cache.bytes() / 1048576.0, cache.count(),
                    cache.idleBytes() / 1048576.0);
        std::fflush(stdout);
        perMinute << now;
    };
    print(0);
    int nextMinute = 1;
    // Prints every minute that has fallen due and tells whether time is left. If a step lasts from
    // 0:50 to 2:05, minutes 1 and 2 are both printed then, one after the other, so none is
    // skipped. It returns false once the last minute is printed.
    const auto tick = [&] {
        while (clock.elapsed() >= nextMinute * 60000LL && nextMinute <= minutes)
            print(nextMinute++);
        return nextMinute <= minutes;
    };

    const QStringList tabs{QStringLiteral("albums"), QStringLiteral("artists"), QStringLiteral("genres"),
                           QStringLiteral("tracks"), QStringLiteral("folders"), QStringLiteral("playlists")};
    const QList<medialibrary::Album> albums = library.albums();
    const QList<medialibrary::Artist> artists = library.artists();
    const QList<medialibrary::Genre> genres = library.genres();
    // These run on across rounds and wrap by modulo: at four albums a round, 200 albums come round
    // again after 50 rounds.
    qsizetype nextAlbum = 0, nextArtist = 0, nextGenre = 0;
    int rounds = 0;
    // SONARELL_BENCH_STEPS=1: the memory after every step of the first rounds.
    const bool steps = !qEnvironmentVariableIsEmpty("SONARELL_BENCH_STEPS");
    const auto step = [&](const QString &what) {
        if (!steps || rounds > 2)
            return;
        const Memory now = memoryNow();
        // "In use" is what the program has allocated, "held" what malloc has taken from the
        // system. A growing gap between them is freed memory that malloc keeps, not objects still
        // alive.
        const struct mallinfo2 heap = mallinfo2();
        std::printf("  round %d, %-20s VmRSS %7.1f MiB, USS %7.1f MiB; malloc in use %7.1f MiB (mmap %6.1f), held %7.1f "
                    "MiB; decoded covers %6.1f MiB\n",
                    rounds, qPrintable(what), now.rssKiB / 1024.0, now.ussKiB / 1024.0,
                    (heap.uordblks + heap.hblkhd) / 1048576.0, heap.hblkhd / 1048576.0,
                    (heap.arena + heap.hblkhd) / 1048576.0, CoverImageCache::shared()->bytes() / 1048576.0);
        std::fflush(stdout);
    };
    while (tick()) {
        for (const QString &tab : tabs) {
            router.go(QStringLiteral("/media-library/") + tab);
            settle(400);
            scrollThrough(tabFlickable(*window));
            if (QQuickItem *f = tabFlickable(*window); f && steps && rounds == 0)
                std::printf("  %s: %s live %d created %d\n", qPrintable(tab), f->metaObject()->className(),
                            f->property("liveCount").toInt(), f->property("createdCount").toInt());
            step(tab);
            // Leaves the tab loop only; the other pages of this round are still visited before the
            // outer loop ends.
            if (!tick())
                break;
        }
        // The empty check also guards the modulo below against a division by zero.
        for (int i = 0; i < 4 && !albums.isEmpty(); ++i) {
            const medialibrary::Album &album = albums.at(nextAlbum++ % albums.size());
            testsupport::waitFor(LibraryNavigation::navigateToAlbum(library, {album.album(), album.albumArtist(), album.year()}));
            settle(500);
            scrollThrough(findItem(window->contentItem(), QStringLiteral("heroFlickable")), 10);
            router.pop();
            settle(400);
            step(QStringLiteral("album page"));
        }
        for (int i = 0; i < 2 && !artists.isEmpty(); ++i) {
            testsupport::waitFor(LibraryNavigation::navigateToArtist(library, {artists.at(nextArtist++ % artists.size()).artist()}));
            settle(500);
            router.pop();
            settle(400);
            step(QStringLiteral("artist page"));
        }
        if (!genres.isEmpty()) {
            testsupport::waitFor(LibraryNavigation::navigateToGenre(library, {genres.at(nextGenre++ % genres.size()).genre()}));
            settle(500);
            router.pop();
            settle(400);
            step(QStringLiteral("genre page"));
        }
        // %20 is an encoded space; the query cycles from "Track 0" to "Track 9" with the rounds.
        router.go(QStringLiteral("/media-library/search?query=Track%20") + QString::number(rounds % 10));
        settle(600);
        scrollThrough(tabFlickable(*window), 10);
        step(QStringLiteral("search"));
        router.go(QStringLiteral("/settings"));
        settle(500);
        router.pop();
        settle(300);
        step(QStringLiteral("settings"));
        ++rounds;
    }
    // Growth counts from minute 1, which leaves out the first filling of the caches that minute 0
    // precedes. In a run of one minute both ends are the same reading, and the growth is 0.
    const Memory first = perMinute.value(1, perMinute.first());
    const Memory last = perMinute.last();
    std::printf("%d rounds of every screen; from minute 1 to minute %d: VmRSS %+.1f MiB, USS %+.1f MiB\n", rounds,
                minutes, (last.rssKiB - first.rssKiB) / 1024.0, (last.ussKiB - first.ussKiB) / 1024.0);
    engine.clearComponentCache();
    return 0;
}
