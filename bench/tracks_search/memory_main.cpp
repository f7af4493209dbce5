// Idle memory of the tracks tab (needs a display; run under xvfb-run with
// QT_QPA_PLATFORM=xcb) over a generated 100,000-track library loaded by the
// application's library: the resident memory once the tab is shown, and again
// after its table was scrolled from the first row to the last, a page per
// frame, so that every row asked for its cover. Also printed: how many image
// keys the cover resolver keeps. With the argument "lyrics" every track
// carries 1,000 characters of lyrics.

#include "app/core/configuration/configuration.h"
#include "app/core/media_library/application_media_library.h"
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
#include <QTemporaryDir>
#include <QTimer>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>

#include <malloc.h>

#include <chrono>
#include <cstdio>

// Writes a generated library to disk, loads it through the application's own library, shows the
// tracks tab in a real window and compares resident memory before and after scrolling. The work is
// one coroutine started from the event loop, which keeps turning while the coroutine waits for
// frames or sleeps, so the window can draw. Memory is read by the same routine both times, which
// makes the difference meaningful. A tab that fails to load or shows the wrong number of rows ends
// the run with exit code 1, before any memory is read.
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

// Needs a count of at least 12, since the number of albums is count / 12 and is used as a divisor.
// For 100,000 tracks that is 8,333 albums: tracks 0 and 8333 both go to album 0, and albums 0 to 3
// get 13 tracks where the others get 12.
QList<medialibrary::Track> generate(const QString &music, int count, bool lyrics)
{
    QList<medialibrary::Track> tracks;
    tracks.reserve(count);
    const int albums = count / 12;
    for (int i = 0; i < count; ++i) {
        const int album = i % albums;
        medialibrary::Track::Fields f;
        // The number is padded to six digits, so track 42 is 000042.wav. Only the path is made
        // here; no audio file is written.
        f.uri = QStringLiteral("%1/%2.wav").arg(music).arg(i, 6, 10, QLatin1Char('0'));
        f.title = QStringLiteral("Track %1 of the long evening").arg(i);
        f.album = QStringLiteral("Album %1").arg(album);
        f.albumArtist = QStringLiteral("Artist %1").arg(album % 5000);
        f.trackNumber = i % 14 + 1;
        f.year = 1960 + album % 65;
        f.duration = 200000;
        f.timestamp = QDateTime::fromSecsSinceEpoch(1500000000 + i);
        f.artists = {QStringLiteral("Artist %1").arg(album % 5000)};
        f.genres = {QStringLiteral("Genre %1").arg(i % 60)};
        if (lyrics) {
            // 1,000 characters, different for every track.
            QString text = QStringLiteral("%1 ").arg(i);
            // The size at each step goes into the text, so the lines differ from one another. The
            // loop overshoots and the text is then cut to exactly 1,000 UTF-16 units, about 2,000
            // bytes as a QString, or some 200 MB over 100,000 tracks if they were all held in that
            // form.
            while (text.size() < 1000)
                text += QStringLiteral("la la la, the night goes on %1\n").arg(text.size());
            text.truncate(1000);
            f.lyrics = text;
        }
        tracks.append(medialibrary::Track(std::move(f)));
    }
    return tracks;
}

// Polls the condition about once a millisecond and returns to the event loop in between, so the
// signals that make it true can arrive. The condition is tested before the time limit, so one that
// already holds succeeds without waiting.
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

// Requests a redraw and waits until the window has swapped a frame. After ten seconds without one
// it returns all the same, and the caller is not told.
QCoro::Task<> nextFrame(QQuickWindow &window)
{
    bool swapped = false;
    // Connected before the redraw is requested, so that the swap cannot be missed. The window as
    // context object makes the handler run on the window's thread, even when a separate render
    // thread emits the signal.
    auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] { swapped = true; });
    window.update();
    co_await until([&] { return swapped; }, seconds(10));
    // The handler refers to a local of this coroutine, so it has to be gone before the coroutine
    // ends.
    QObject::disconnect(connection);
}

// Resident memory once the program has been idle for two seconds and the
// allocator has given back what it can.
QCoro::Task<qint64> idleKiB()
{
    co_await QCoro::sleepFor(seconds(2));
    ::malloc_trim(0);
    co_await QCoro::sleepFor(milliseconds(200));
    co_return benchsupport::residentKiB();
}

// Returns the exit code of the program. The folder is taken by value, so the coroutine keeps its
// own copy across its suspensions.
QCoro::Task<int> run(QString folder, bool lyrics)
{
    const QString config = QDir(folder).filePath(QStringLiteral("config"));
    const QString music = QDir(folder).filePath(QStringLiteral("music"));
    QDir().mkpath(config);
    QDir().mkpath(music);
    // Set before the configuration and the library start, so that code reading it during their
    // start finds the temporary folder.
    qputenv("SONARELL_CACHE_DIRECTORY", config.toUtf8());
    co_await Configuration::ensureInitialized();
    LocalizationData english = Localization::fallbackLanguage();
    co_await Localization::instance().set(std::move(english));
    {
        // The block closes and destroys this database before the application's library starts on
        // the same folder.
        medialibrary::Database database(config);
        auto inserting = database.insertTracks(generate(music, kTracks, lyrics));
        co_await std::move(inserting);
        co_await database.close();
    }
    ApplicationMediaLibrary::Options options;
    options.cache = config;
    co_await ApplicationMediaLibrary::ensureInitialized(options);
    co_await ApplicationMediaLibrary::instance().initialLoad();
    ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
    std::printf("library of %lld tracks loaded\n", qint64(library.tracks().size()));
    std::fflush(stdout);

    testsupport::useLibraryCovers();
    const PlaybackState empty;
    co_await MediaPlayer::instance().setPlaybackState(empty);

    auto theme = makeTheme(0, 2);
    Layouts::instance().setTheme(theme.get());

    QQuickView window;
    // Registered before the source is set, so images requested while the QML loads already find
    // the provider. The engine takes ownership of it.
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
    root->setProperty("switched", true);
    for (int i = 0; i < 10; ++i)
        co_await nextFrame(window);
    auto *dataView = root->property("dataView").value<QObject *>();
    auto *screen = root->property("screen").value<QObject *>();
    auto *tracks = screen ? screen->property("tracks").value<TracksModel *>() : nullptr;
    // The row count is checked because memory figures for a partly filled table would say nothing
    // about the full library.
    if (!dataView || !tracks || tracks->count() != kTracks) {
        std::fprintf(stderr, "the tracks tab does not show the %d tracks\n", kTracks);
        co_return 1;
    }
    const qint64 shown = co_await idleKiB();
    const int keysShown = CoverResolver::instance().registeredCount();
    std::printf("tab shown; scrolling\n");
    std::fflush(stdout);

    // From the first row to the last, a page per frame.
    QElapsedTimer scrolling;
    scrolling.start();
    int frames = 0;
    // Position and end are read afresh for each page, as they can change while the view lays out
    // its rows. The last step is cut to the end: with a page of 700 and an end of 2000 the
    // positions are 700, 1400 and 2000, which makes three frames. The view needs a height above
    // zero for the loop to advance.
    for (;;) {
        const double maxY = root->property("maxContentY").toDouble();
        const double y = dataView->property("contentY").toDouble();
        if (y >= maxY)
            break;
        const double page = dataView->property("height").toDouble();
        dataView->setProperty("contentY", std::min(maxY, y + page));
        co_await nextFrame(window);
        ++frames;
    }
    // Taken before the idle wait, so the time covers the scrolling only.
    const double scrolled = double(scrolling.elapsed()) / 1000.0;
    const int keysScrolled = CoverResolver::instance().registeredCount();
    const qint64 after = co_await idleKiB();

    std::printf("tracks tab memory: %d tracks%s, 1280 x 800\n", kTracks,
                lyrics ? ", 1,000 characters of lyrics each" : "");
    std::printf("  idle, tab shown                 %8.1f MiB (cover keys kept: %d)\n", double(shown) / 1024.0,
                keysShown);
    std::printf("  idle, after scrolling end to end %7.1f MiB (cover keys kept: %d; %d frames in %.1f s)\n",
                double(after) / 1024.0, keysScrolled, frames, scrolled);
    // Growth is the difference of the two idle readings and is printed with its sign, so memory
    // given back shows as a negative number.
    std::printf("  growth                          %+8.1f MiB (budget: idle under 250 MB)\n",
                double(after - shown) / 1024.0);
    co_await MediaPlayer::instance().setPlaybackState(empty);
    co_return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    // Set before the player is initialized below, so that it is in place when the player starts.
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
    const bool lyrics = argc > 1 && qstrcmp(argv[1], "lyrics") == 0;
    // Starts as a failure, so an exception that ends the run early leaves exit code 1.
    int code = 1;
    // The coroutine uses the captures of this lambda after each suspension, so the lambda has to
    // outlive it. It does, because main stays in exec until the last statement of the body quits
    // the application.
    auto body = [&]() -> QCoro::Task<> {
        try {
            code = co_await run(dir.path(), lyrics);
        } catch (const std::exception &error) {
            std::fprintf(stderr, "failed: %s\n", error.what());
        }
        app.quit();
    };
    // Started from a zero timer so that the body runs inside the event loop; a quit called before
    // exec would have no effect.
    QTimer::singleShot(0, [&] { platform::runDetached(body()); });
    app.exec();
    return code;
}
