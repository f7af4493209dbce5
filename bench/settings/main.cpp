// Settings page figures (needs a display; run under xvfb-run with
// QT_QPA_PLATFORM=xcb): on a generated library of 100,000 tracks, the time
// from making the settings page to its first frame on screen, first and the
// median of the next five.
//
// Usage: bench_settings
#include "bench/common/library_bench.h"
#include "app/core/media_library/application_media_library.h"
#include "app/localization/localization.h"
#include "layouts/src/theme/m2_theme.h"
#include "layouts/src/theme/theme.h"
#include "layouts/src/utils/layouts.h"
#include "medialibrary/src/impl/filesystem/database.h"
#include "testing/wait_for.h"

#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

// Measures how long the settings page takes to appear while a large library is loaded. The library
// is opened on an empty folder and left to settle, then generated track rows are inserted and
// loaded, so no audio files are needed. One window and one compiled component serve six rounds,
// each of which makes the page anew and waits for the frame that shows it. The first round is
// reported by itself, because it alone bears the one-time costs, and the others as a median.
Q_IMPORT_QML_PLUGIN(Sonarell_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_UiPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_MediaLibraryPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_StatePlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_UtilsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LayoutsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_ShapesPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LocalizationPlugin)

namespace {

constexpr int kTracks = 100000;

// 100,000 tracks: 10,000 albums of 10 by 2,000 artists in 40 genres.
QList<medialibrary::Track> generatedTracks(const QString &folder)
{
    QList<medialibrary::Track> tracks;
    tracks.reserve(kTracks);
    for (int i = 0; i < kTracks; ++i) {
        const int album = i / 10;
        medialibrary::Track::Fields fields;
        fields.uri = QStringLiteral("%1/%2/%3.flac").arg(folder).arg(album, 5, 10, QLatin1Char('0')).arg(i % 10);
        fields.title = QStringLiteral("Track %1").arg(i);
        fields.album = QStringLiteral("Album %1").arg(album, 5, 10, QLatin1Char('0'));
        fields.albumArtist = QStringLiteral("Artist %1").arg(album % 2000, 4, 10, QLatin1Char('0'));
        fields.artists = {fields.albumArtist};
        fields.genres = {QStringLiteral("Genre %1").arg(album % 40)};
        fields.year = 1960 + album % 60;
        fields.trackNumber = i % 10 + 1;
        fields.timestamp = QDateTime::fromSecsSinceEpoch(1600000000 + i);
        tracks << medialibrary::Track(fields);
    }
    return tracks;
}

using benchsupport::percentile;
using benchsupport::verdict;

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (benchsupport::lacksDisplay("settings"))
        return 1;
    QTemporaryDir dir;
    const QString config = benchsupport::startSettings(dir);
    const QString music = dir.filePath(QStringLiteral("music"));
    QDir().mkpath(music);
    ApplicationMediaLibrary &library = benchsupport::openLibrary(config, {music});
    QDeadlineTimer idle(120000);
    // Lets the work begun by opening the library end before rows are inserted beside it. After two
    // minutes the run goes on regardless.
    while ((library.refreshing() || library.scanning()) && !idle.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    testsupport::waitFor(library.database().insertTracks(generatedTracks(music)));
    // The rows went straight into the database, so the library has to load them before its lists,
    // and the counts printed below, include them.
    testsupport::waitFor(library.populate());
    // Line buffering makes each line appear at once, even when the output goes to a pipe or a
    // file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("settings: %lld tracks, %lld albums, %lld artists, %lld genres; 1280 x 800\n",
                static_cast<long long>(library.tracks().size()), static_cast<long long>(library.albums().size()),
                static_cast<long long>(library.artists().size()), static_cast<long long>(library.genres().size()));

    const auto theme = benchsupport::useDesktopTheme();
    QQmlEngine engine;
    QQuickWindow window;
    if (!benchsupport::showWindow(window, *theme))
        return 1;
    QQmlComponent component(&engine,
                            QUrl(QStringLiteral("qrc:/qt-project.org/imports/Sonarell/Settings/SettingsScreen.qml")));
    if (!benchsupport::loaded(component))
        return 1;

    // The page is made and shown; the clock stops when the frame holding it
    // has been swapped.
    auto open = [&](QQuickItem *&screen) {
        QElapsedTimer clock;
        bool swapped = false;
        double elapsed = 0;
        auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
            if (!swapped && screen) {
                swapped = true;
                elapsed = clock.nsecsElapsed() / 1e6;
            }
        });
        clock.start();
        screen = qobject_cast<QQuickItem *>(component.create());
        screen->setParentItem(window.contentItem());
        screen->setSize(QSizeF(window.width(), window.height()));
        window.update();
        QDeadlineTimer deadline(10000);
        // Handles events in slices of at most 5 ms until the handler has seen its frame, and gives
        // up after ten seconds.
        while (!swapped && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // The handler refers to local variables of this call, so it must be gone before they are.
        QObject::disconnect(connection);
        return elapsed;
    };
    std::vector<double> times;
    QQuickItem *screen = nullptr;
    for (int round = 0; round < 6; ++round) {
        // The old page is removed and its leftover work given 200 ms before the next clock starts.
        // The pointer is cleared because the frame handler tests it for null.
        if (screen) {
            delete screen;
            screen = nullptr;
            QTest::qWait(200);
        }
        times.push_back(open(screen));
    }
    const double later = percentile(std::vector<double>(times.begin() + 1, times.end()), 0.5);
    // The target is held against the slowest of all six rounds, the first included, not against
    // the median.
    std::printf("  settings page to 1st frame  first %7.1f ms, median of the next 5 %7.1f ms   (target <= 300 ms: %s)\n",
                times.front(), later, verdict(*std::max_element(times.begin(), times.end()) <= 300));
    // The figures are out; the process ends here without tearing the
    // library down under its running work.
    std::fflush(stdout);
    std::_Exit(0);
}
