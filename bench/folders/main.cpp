// The folders tab entering a folder that holds 5,000 library tracks (each a
// link to one short silent WAV file) and 5,000 other files:
//   - the first frame that shows rows, list and grid;
//   - the longest stall of the event loop meanwhile;
//   - the folder listed again after a library reload (a new snapshot);
//   - the same folder on a file system made slow (each listing of it waits
//     2 s): the frames drawn and the longest stall while it waits.
//
// Needs a display: run under xvfb-run with QT_QPA_PLATFORM=xcb.
#include "bench/common/bench_support.h"
#include "bench/common/library_bench.h"
#include "app/core/configuration/configuration.h"
#include "app/core/media_library/application_media_library.h"
#include "app/localization/localization.h"
#include "app/state/file_explorer_notifier.h"
#include "app/utils/covers/cover_image_provider.h"
#include "app/utils/covers/cover_resolver.h"
#include "layouts/src/theme/m2_theme.h"
#include "layouts/src/theme/theme.h"
#include "layouts/src/utils/layouts.h"
#include "layouts/src/widgets/file_explorer/file_explorer_model.h"
#include "medialibrary/src/impl/filesystem/database.h"
#include "testing/library_covers.h"
#include "testing/wait_for.h"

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
#include <QThread>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>

// Fills a temporary folder with 10,000 files, opens a library over it and drives the folders
// screen's model while the frames of a real window are timed. The list and the grid each get a
// fresh screen, which goes through three stages: entering the folder, listing it again after a
// library reload, and entering it with a slowed lister. The stages share one model, so each entry
// is preceded by steps that bring it back to the music folder and wait until it is idle. Targets
// are only printed; failed setup gives exit code 1. The imports link in the static QML modules the
// screen needs.
Q_IMPORT_QML_PLUGIN(Sonarell_LibraryScreensPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_UiPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_MediaPlayerPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_UtilsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_StatePlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LayoutsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_ShapesPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LocalizationPlugin)

namespace {

constexpr int kTracks = 5000;
// Files that the listing meets but must leave out: the entry stage waits for a file count of
// kTracks, not for the sum of 10,000.
constexpr int kOthers = 5000;

using benchsupport::spinUntil;
using benchsupport::untilFrame;
using benchsupport::verdict;

// Walks the tree of visual children and counts the item itself too, so a visible match with two
// visible matches below it gives 3. isVisible() is false under a hidden parent, so rows of a
// hidden view do not count.
int visibleRows(QQuickItem *item, const QString &name)
{
    int count = item->objectName() == name && item->isVisible() ? 1 : 0;
    for (QQuickItem *child : item->childItems())
        count += visibleRows(child, name);
    return count;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (benchsupport::lacksDisplay())
        return 1;
    QTemporaryDir dir;
    const QString config = benchsupport::startSettings(dir);
    const QString music = dir.filePath(QStringLiteral("music"));
    const QString big = music + QStringLiteral("/big");
    QDir().mkpath(big);

    // Lies in the same temporary folder as the links to it, because a hard link cannot cross file
    // systems.
    const QString wav = dir.filePath(QStringLiteral("tone.wav"));
    if (!benchsupport::writeSilentWav(wav, 1.0))
        return 1;
    QList<medialibrary::Track> tracks;
    tracks.reserve(kTracks);
    for (int i = 0; i < kTracks; ++i) {
        medialibrary::Track::Fields f;
        f.uri = QStringLiteral("%1/%2.wav").arg(big).arg(i, 5, 10, QLatin1Char('0'));
        // A hard link gives each track a real path of its own while all of them share the data of
        // one file.
        if (::link(QFile::encodeName(wav).constData(), QFile::encodeName(f.uri).constData()) != 0) {
            std::fprintf(stderr, "cannot link %s\n", qPrintable(f.uri));
            return 1;
        }
        // 7919 and 5000 have no common factor, so the titles are a shuffle without repeats: i = 1
        // gives 2919 and i = 2 gives 838. Order by title thus differs from order by file name.
        f.title = QStringLiteral("Track %1").arg((i * 7919) % kTracks);
        f.album = QStringLiteral("Album %1").arg(i / 12);
        f.albumArtist = QStringLiteral("Artist %1").arg(i % 400);
        f.artists = {f.albumArtist};
        f.genres = {QStringLiteral("Genre %1").arg(i % 20)};
        f.year = 1970 + i % 50;
        f.duration = 1000;
        f.timestamp = QDateTime::fromSecsSinceEpoch(1600000000 + i);
        tracks << medialibrary::Track(std::move(f));
    }
    for (int i = 0; i < kOthers; ++i) {
        // Opening for writing creates an empty file, and the destructor closes it at the end of
        // each pass.
        QFile other(QStringLiteral("%1/note-%2.txt").arg(big).arg(i, 5, 10, QLatin1Char('0')));
        if (!other.open(QIODevice::WriteOnly))
            return 1;
    }
    {
        // Written and closed in a scope of its own before the library opens the same folder.
        medialibrary::Database database(config);
        testsupport::waitFor(database.insertTracks(tracks));
        testsupport::waitFor(database.close());
    }
    // The library's root is the music folder, one level above the big one, so the model can start
    // outside the folder to be measured.
    ApplicationMediaLibrary &library = benchsupport::openLibrary(config, {music});
    std::printf("library: %lld tracks; the folder holds %d tracks and %d other files\n",
                qlonglong(library.tracks().size()), kTracks, kOthers);

    const auto theme = benchsupport::useDesktopTheme();
    QQmlEngine engine;
    testsupport::useLibraryCovers(&engine);
    QQuickWindow window;
    if (!benchsupport::showWindow(window, *theme))
        return 1;
    benchsupport::StallMeter stall;
    QQmlComponent component(&engine, QUrl(QStringLiteral(
        "qrc:/qt-project.org/imports/Sonarell/LibraryScreens/folders/FoldersScreen.qml")));
    if (!benchsupport::loaded(component))
        return 1;

    QElapsedTimer clock;
    for (const auto &[viewType, name] : {std::pair{FileExplorerViewType::list, "list"}, std::pair{FileExplorerViewType::grid, "grid"}}) {
        // Set before the screen is created, so that it starts in the view to be measured.
        testsupport::waitFor(FileExplorerNotifier::instance().setViewType(viewType));
        std::unique_ptr<QQuickItem> tab(qobject_cast<QQuickItem *>(component.create()));
        // Gives the item a place in the window's scene, without which it is not drawn. This is the
        // visual parent only; the unique_ptr still owns the item.
        tab->setParentItem(window.contentItem());
        tab->setSize(QSizeF(window.width(), window.height()));
        auto *explorer = tab->property("explorer").value<QQuickItem *>();
        auto *model = explorer->property("model").value<FileExplorerModel *>();
        // The screen takes its directories from the library, so navigation waits until the music
        // folder has arrived there.
        spinUntil([&] { return model->directories() == QStringList{music}; });
        model->navigateToPath(music);
        // The music folder holds a single directory, the big one, so a count of 1 shows that its
        // listing is complete.
        spinUntil([&] { return !model->loading() && model->directoryCount() == 1; });
        QTest::qWait(300);
        // The two views name their cells differently; visibleRows() looks for this name.
        const QString row = viewType == FileExplorerViewType::list ? QStringLiteral("foldersTableCell")
                                                                   : QStringLiteral("fileExplorerGridTitle");

        for (int round = 0; round < 3; ++round) {
            // Back in the music folder, with no listing of the big one kept.
            if (model->directory() == big)
                model->navigateUp(1);
            spinUntil([&] { return model->directory() == music && !model->loading(); });
            model->refresh();
            spinUntil([&] { return !model->loading(); });
            // Lets the work left over from the refresh finish before the meter starts.
            QTest::qWait(200);
            stall.start();
            clock.start();
            model->navigateToPath(big);
            // A frame counts only when the listing has finished, each track is in it and at least
            // one cell is visible; a frame drawn earlier would show the screen without its rows.
            const double first = untilFrame(window, clock, [&] {
                return !model->loading() && model->fileCount() == kTracks && visibleRows(tab.get(), row) > 0;
            });
            const qint64 longest = stall.stop();
            // A negative time is below 300 as well, so it is ruled out first and printed as a
            // miss.
            std::printf("%s, enter the folder (round %d): first frame with rows %7.1f ms (target <= 300: %s), "
                        "longest stall %lld ms (target <= 16: %s)\n",
                        name, round + 1, first, verdict(first >= 0 && first <= 300), longest, verdict(longest <= 16));
        }

        // A library reload: a new snapshot lists the folder again.
        for (int round = 0; round < 2; ++round) {
            QTest::qWait(200);
            // The model is idle both before and after the reload. Without this flag the wait could
            // end on the first frame, with the old listing still shown. The connection is made
            // before populate(), because loading may already begin while that call is waited for.
            bool wasLoading = false;
            auto watch = QObject::connect(model, &FileExplorerModel::loadingChanged, [&] {
                if (model->loading())
                    wasLoading = true;
            });
            stall.start();
            clock.start();
            testsupport::waitFor(library.populate());
            const double relisted = untilFrame(window, clock, [&] { return wasLoading && !model->loading(); });
            const qint64 longest = stall.stop();
            // The handler refers to this round's local flag, so it has to go before the round
            // ends.
            QObject::disconnect(watch);
            std::printf("%s, re-list after a library reload (round %d): %7.1f ms (target <= 300: %s), "
                        "longest stall %lld ms\n",
                        name, round + 1, relisted, verdict(relisted >= 0 && relisted <= 300), longest);
        }

        // A slow file system: each listing of the folder waits 2 s.
        model->setLister([big](const QString &directory) {
            if (directory == big)
                QThread::sleep(2);
            return file_explorer::listDirectory(directory);
        });
        // The reload stage leaves the model in the big folder, so it steps out again before the
        // slow entry is timed.
        if (model->directory() == big)
            model->navigateUp(1);
        spinUntil([&] { return model->directory() == music && !model->loading(); });
        model->refresh();
        spinUntil([&] { return !model->loading(); });
        int frames = 0;
        // With the window as context the counter runs on the window's thread, even when a render
        // thread emits the signal.
        auto counting = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&frames] { ++frames; });
        stall.start();
        clock.start();
        model->navigateToPath(big);
        spinUntil([&] { return !model->loading(); });
        // Includes the 2 s of the sleep itself, so about 2000 ms is the least this can show.
        const double waited = clock.nsecsElapsed() / 1e6;
        const qint64 longest = stall.stop();
        QObject::disconnect(counting);
        // Both conditions are needed: enough frames in total, and no single pause above 100 ms
        // between them.
        std::printf("%s, slow folder (2 s per listing): listed after %7.1f ms; %d frames drawn meanwhile, "
                    "longest stall %lld ms (window keeps drawing: %s)\n",
                    name, waited, frames, longest, verdict(frames >= 10 && longest <= 100));
        // Takes the slow lister off the model before this view's screen is destroyed.
        model->setLister({});
    }
    return 0;
}
