// The playlists over a library of 10,000 tracks (each a link to one short
// silent WAV file) and 200 playlists, one of them holding all 10,000 tracks:
//   - the playlists tab: time from making the tab to its first frame, and to
//     the frame that shows every row's count;
//   - opening the large playlist (the row's tap: its entries read, the page
//     pushed and made) to the page's first frame;
//   - the page's PLAY_NOW to the coordinator playing;
//   - the folder menu's play all over the 10,000 tracks to playing;
// each with the longest stall of the event loop meanwhile.
//
// Needs a display: run under xvfb-run with QT_QPA_PLATFORM=xcb.
#include "bench/common/bench_support.h"
#include "bench/common/library_bench.h"
#include "app/core/configuration/configuration.h"
#include "app/core/media_library/application_media_library.h"
#include "app/core/media_player/actions.h"
#include "app/core/media_player/media_player.h"
#include "app/localization/localization.h"
#include "app/ui/media_library/folders/directory_menu_provider.h"
#include "app/ui/media_library/playlists/playlists_model.h"
#include "app/ui/media_library/playlists/screen/playlist_screen_model.h"
#include "app/ui/router/router.h"
#include "app/utils/covers/cover_image_provider.h"
#include "app/utils/covers/cover_resolver.h"
#include "layouts/src/theme/m2_theme.h"
#include "layouts/src/theme/theme.h"
#include "layouts/src/utils/layouts.h"
#include "medialibrary/playlists/playlists.h"
#include "medialibrary/src/impl/filesystem/database.h"
#include "platform/sql/database.h"
#include "player/vivaplay.h"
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
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>

// Builds a library and a playlist store in a temporary directory, then drives the playlists tab,
// the playlist page and the folder menu against them and prints how long each takes. The
// preparation has a fixed order: files and track rows, the opened library, playlists made through
// the store, their entries written straight into its database, and a refresh. Each timed part
// starts a stall meter and a clock, triggers its action and runs the event loop until a condition
// holds. The parts are chained: the tab of the third round opens the page, and that page starts
// playback.
Q_IMPORT_QML_PLUGIN(Sonarell_PlaylistScreenPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LibraryScreensPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_UiPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_MediaPlayerPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_UtilsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_StatePlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LayoutsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_ShapesPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LocalizationPlugin)

namespace {

constexpr int kTracks = 10000;
// Includes the two playlists that the store lists ahead of those made here: 2 + 197 numbered ones
// + "Everything" = 200.
constexpr int kPlaylists = 200;

using benchsupport::spinUntil;
using benchsupport::untilFrame;
using benchsupport::verdict;

// True once the given track is the current one and its position has moved past zero, so a player
// that has merely been told to play does not count yet. With an empty queue or an index out of
// range, value() yields a default entry whose uri does not match, and the answer is false.
bool playingFrom(const QString &uri)
{
    const MediaPlayerState &state = MediaPlayer::instance().state();
    return state.playing && state.position > std::chrono::microseconds(0)
        && state.playables.value(state.index).uri == uri;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (benchsupport::lacksDisplay())
        return 1;
    // Set before the player library is initialised, so the choice is in place when the player
    // starts. It names mpv's null output, which needs no sound device.
    qputenv("SONARELL_MPV_AO", "null");
    player::Vivaplay::ensureInitialized();
    QTemporaryDir dir;
    const QString config = benchsupport::startSettings(dir);
    const QString music = dir.filePath(QStringLiteral("music"));
    QDir().mkpath(music + QStringLiteral("/folder"));

    // The files: one WAV and 10,000 hard links to it; the tracks inserted as
    // a scan would have stored them.
    const QString wav = dir.filePath(QStringLiteral("tone.wav"));
    if (!benchsupport::writeSilentWav(wav, 2.0))
        return 1;
    QList<medialibrary::Track> tracks;
    tracks.reserve(kTracks);
    for (int i = 0; i < kTracks; ++i) {
        medialibrary::Track::Fields f;
        // A hundred files to a folder, with zero-padded numbers: track 1234 becomes
        // folder/012/01234.wav. Sorting by path therefore gives the order of the list, which the
        // folder part at the end relies on when it waits for the first track.
        f.uri = QStringLiteral("%1/folder/%2/%3.wav").arg(music).arg(i / 100, 3, 10, QLatin1Char('0')).arg(i, 5, 10, QLatin1Char('0'));
        QDir().mkpath(QFileInfo(f.uri).path());
        // A hard link works only within one file system, so the WAV and the music folder both lie
        // under the same temporary directory. It gives 10,000 paths for the disk space of a single
        // file.
        if (::link(QFile::encodeName(wav).constData(), QFile::encodeName(f.uri).constData()) != 0) {
            std::fprintf(stderr, "cannot link %s\n", qPrintable(f.uri));
            return 1;
        }
        f.title = QStringLiteral("Track %1").arg(i);
        f.album = QStringLiteral("Album %1").arg(i / 12);
        f.albumArtist = QStringLiteral("Artist %1").arg(i % 400);
        f.artists = {f.albumArtist};
        f.duration = 2000;
        f.timestamp = QDateTime::fromSecsSinceEpoch(1600000000 + i);
        tracks << medialibrary::Track(std::move(f));
    }
    {
        // A connection of its own, closed before the library is opened over the same directory, so
        // that the library finds the rows already stored.
        medialibrary::Database database(config);
        testsupport::waitFor(database.insertTracks(tracks));
        testsupport::waitFor(database.close());
    }
    ApplicationMediaLibrary &library = benchsupport::openLibrary(config, {music});
    medialibrary::Playlists &store = library.playlists();
    testsupport::waitFor(store.refresh());

    // 199 playlists of 5 entries and one of all the tracks, written in one
    // transaction.
    for (int i = 1; i < kPlaylists - 2; ++i)
        testsupport::waitFor(store.create(QStringLiteral("Playlist %1").arg(i, 3, 10, QLatin1Char('0'))));
    // Created after the others because it is later found by position: the filling below, the timed
    // read and the row that is opened all take the last playlist.
    testsupport::waitFor(store.create(QStringLiteral("Everything")));
    {
        QStringList hashes;
        // Looked up in the order of the tracks, so that one index serves both hashes and tracks in
        // the job below. A track without a stored hash still adds an empty string, which keeps the
        // two lists aligned.
        for (const medialibrary::Track &track : std::as_const(tracks))
            hashes << testsupport::waitFor(library.database().selectHashByUri(track.uri())).value_or(QString());
        platform::sql::Options sql;
        sql.path = QDir(config).filePath(QStringLiteral("Playlists.DB"));
        sql.wal = false;
        // The store has already created its tables, so the migration has an empty body: it gives
        // the file's version to this second connection and changes nothing.
        sql.migrations = {platform::sql::Migration{2, [](platform::sql::Session &) {}}};
        auto db = testsupport::waitFor(platform::sql::Database::open(sql));
        const QList<medialibrary::Playlist> playlists = store.playlists();
        // The lists are captured by value, so the job does not depend on the variables of this
        // block. Qt's lists share their data, so the copies are cheap.
        auto job = [hashes, tracks, playlists](platform::sql::Session &session) {
            const QString insert = QStringLiteral(
                "INSERT INTO playlist_entries (id, uri, hash, title, timestamp) VALUES (?, '', ?, ?, ?)");
            // Starts at 2 to leave the store's first two playlists without entries from here.
            for (qsizetype p = 2; p < playlists.size(); ++p) {
                const bool everything = p == playlists.size() - 1;
                const int count = everything ? kTracks : 5;
                for (int i = 0; i < count; ++i) {
                    // Small playlists take five neighbouring tracks, and each playlist starts 37
                    // further on than the one before: p = 2 gives tracks 74 to 78, p = 3 gives 111
                    // to 115. As 37 is more than 5 and the largest start is 198 * 37 = 7326, no
                    // two of them share a track and the modulo never wraps.
                    const int t = everything ? i : int((p * 37 + i) % kTracks);
                    // Timestamps rise by a second per entry, which makes the last track the newest
                    // entry of the large playlist. PLAY_NOW is later expected to begin with that
                    // one.
                    session.exec(insert, {playlists.at(p).id, hashes.at(t), tracks.at(t).title(),
                                          QDateTime::fromSecsSinceEpoch(1700000000 + i)});
                }
            }
        };
        testsupport::waitFor(db->transaction(std::move(job)));
        testsupport::waitFor(db->close());
    }
    // The entries were written through another connection, behind the store's back, so it has to
    // read its data again before anything is measured.
    testsupport::waitFor(store.refresh());
    {
        // Times the store's reads alone, without any interface, as a base to compare the tab and
        // page figures with. They have no target.
        QElapsedTimer read;
        read.start();
        const qsizetype entries = testsupport::waitFor(store.playlistEntries(store.playlists().constLast())).size();
        std::printf("the large playlist's entries read: %lld in %lld ms\n", qlonglong(entries), read.elapsed());
        read.restart();
        const qsizetype summaries = testsupport::waitFor(store.summaries(3)).size();
        std::printf("summaries of every playlist: %lld in %lld ms\n", qlonglong(summaries), read.elapsed());
    }
    std::printf("library: %lld tracks; %lld playlists, the last with %d entries\n",
                qlonglong(library.tracks().size()), qlonglong(store.playlists().size()), kTracks);

    actions::mediaPlayerOpenOnOpen = [] {};
    actions::mediaPlayerUpdateCurrentOnUpdateCurrent = [](QString) {};
    // Awaited here so that starting the player is not counted in the time to playing of the first
    // action.
    testsupport::waitFor(MediaPlayer::instance().ensureInitializedPlayer(std::chrono::microseconds(0)));

    const auto theme = benchsupport::useDesktopTheme();
    QQmlEngine engine;
    testsupport::useLibraryCovers(&engine);
    QQuickWindow window;
    if (!benchsupport::showWindow(window, *theme))
        return 1;
    benchsupport::StallMeter stall;

    // The tab.
    QQmlComponent tabComponent(&engine, QUrl(QStringLiteral(
        "qrc:/qt-project.org/imports/Sonarell/LibraryScreens/playlists/PlaylistsScreen.qml")));
    QQmlComponent pageComponent(&engine, QUrl(QStringLiteral(
        "qrc:/qt-project.org/imports/Sonarell/PlaylistScreen/PlaylistScreen.qml")));
    // Both components are loaded before the clock starts, so the figures cover making the items
    // and drawing them, not compiling the QML.
    if (!benchsupport::loaded(tabComponent) || !benchsupport::loaded(pageComponent))
        return 1;
    Router::instance().go(QStringLiteral("/media-library/playlists"));
    QElapsedTimer clock;
    for (int round = 0; round < 3; ++round) {
        stall.start();
        clock.start();
        auto *tab = qobject_cast<QQuickItem *>(tabComponent.create());
        tab->setParentItem(window.contentItem());
        tab->setSize(QSizeF(window.width(), window.height()));
        // The condition is true from the outset, so this is simply the first frame after the tab
        // was made. The next call goes on with the same clock, so its figure also counts from the
        // making of the tab and includes this one.
        const double first = untilFrame(window, clock, [] { return true; });
        auto *model = tab->property("playlists").value<PlaylistsModel *>();
        const double counted = untilFrame(window, clock, [model] { return model && model->loaded(); });
        const qint64 longest = stall.stop();
        std::printf("tab (round %d): first frame %7.1f ms (target <= 300: %s), every count shown %7.1f ms, "
                    "longest stall %lld ms (target <= 16: %s)\n",
                    round + 1, first, verdict(first <= 300), counted, longest, verdict(longest <= 16));
        // The first two rounds only measure the tab. It is deleted and the event loop runs for 200
        // ms, outside the clock, so that leftover work does not fall into the next round. The
        // third tab stays, since its model opens the playlist.
        if (round < 2) {
            delete tab;
            QTest::qWait(200);
            continue;
        }

        // Opening the large playlist as its row's tap does, to the page's
        // first frame.
        QSignalSpy opened(model, &PlaylistsModel::opened);
        QQuickItem *page = nullptr;
        stall.start();
        clock.start();
        // Shows how far the rows' loading had come when the playlist was opened; -1 as the first
        // row means that all were loaded.
        int notLoaded = 0, firstNotLoaded = -1;
        for (int r = 0; r < model->count(); ++r) {
            if (!model->data(model->index(r), PlaylistsModel::LoadedRole).toBool()) {
                ++notLoaded;
                if (firstNotLoaded < 0)
                    firstNotLoaded = r;
            }
        }
        std::printf("  (rows %d, not loaded %d from %d, store %lld)\n", model->count(), notLoaded, firstNotLoaded,
                    qlonglong(store.playlists().size()));
        std::printf("  (row %d loaded %d opening %d)\n", model->count() - 1,
                    model->data(model->index(model->count() - 1), PlaylistsModel::LoadedRole).toBool(), model->opening());
        model->open(model->count() - 1);
        // Opening finishes later, from the event loop, so the page must wait for the signal: only
        // then is its entry in the router's list.
        spinUntil([&] { return opened.count() == 1; });
        page = qobject_cast<QQuickItem *>(pageComponent.create());
        page->setParentItem(window.contentItem());
        page->setSize(QSizeF(window.width(), window.height()));
        // No home view exists here to build the page, so it is given by hand the route object that
        // opening placed last in the router's list.
        page->setProperty("page", QVariant::fromValue(Router::instance().homePagesList().constLast().value<QObject *>()));
        auto *pageModel = page->property("playlist").value<PlaylistScreenModel *>();
        // Waits for a frame drawn with all 10,000 rows in the model; a frame of a page that is
        // still empty does not stop the clock.
        const double shown = untilFrame(window, clock, [pageModel] { return pageModel && pageModel->count() == kTracks; });
        std::printf("  (opened %lld, page rows %d, location %s)\n", qlonglong(opened.count()),
                    pageModel ? pageModel->count() : -1, qPrintable(Router::instance().location()));
        qint64 longest2 = stall.stop();
        // The lower bound matters, because a negative figure would pass the upper limit by itself.
        std::printf("open the %d-entry playlist: page's first frame %7.1f ms (target <= 300: %s), longest stall %lld ms "
                    "(target <= 16: %s)\n",
                    kTracks, shown, verdict(shown >= 0 && shown <= 300), longest2, verdict(longest2 <= 16));

        // PLAY_NOW.
        const QString firstUri = tracks.constLast().uri(); // the newest entry
        stall.start();
        clock.start();
        pageModel->runAction(int(PlaylistScreenModel::Action::playNow));
        const bool playing = spinUntil([&] { return playingFrom(firstUri); });
        // Read before the meter is stopped and the line printed, so neither adds to the figure.
        // The verdict also needs playing to be true, as a wait that gave up must not count as met.
        const double toPlaying = clock.nsecsElapsed() / 1e6;
        longest2 = stall.stop();
        std::printf("PLAY_NOW of %d entries: playing after %7.1f ms (target <= 1500: %s), longest stall %lld ms "
                    "(target <= 16: %s)%s\n",
                    kTracks, toPlaying, verdict(playing && toPlaying <= 1500), longest2, verdict(longest2 <= 16),
                    playing ? "" : " - DID NOT PLAY");
        // Items made by a component belong to the caller; setting the visual parent does not hand
        // them to the window, so both are deleted here.
        delete page;
        delete tab;
    }

    // The folder menu's play all over the whole folder.
    testsupport::waitFor(MediaPlayer::instance().pause());
    DirectoryMenuProvider folder;
    folder.setDirectory(music + QStringLiteral("/folder"));
    QSignalSpy finished(&folder, &DirectoryMenuProvider::finished);
    stall.start();
    clock.start();
    folder.handlePopupMenuAction(int(DirectoryMenuProvider::Action::playAll));
    // Needs both the provider's signal and the first track of the folder actually playing. The
    // expected uri differs from the one PLAY_NOW began with, which was the last track, so the
    // earlier queue cannot satisfy it.
    const bool playing = spinUntil([&] { return finished.count() == 1 && playingFrom(tracks.constFirst().uri()); });
    const double toPlaying = clock.nsecsElapsed() / 1e6;
    const qint64 longest = stall.stop();
    std::printf("folder play all over %d tracks: playing after %7.1f ms (target <= 1500: %s), longest stall %lld ms "
                "(target <= 16: %s), queue %lld%s\n",
                kTracks, toPlaying, verdict(playing && toPlaying <= 1500), longest, verdict(longest <= 16),
                qlonglong(MediaPlayer::instance().state().playables.size()), playing ? "" : " - DID NOT PLAY");

    // Done while the application object still exists, as that is destroyed only when main returns.
    MediaPlayer::instance().dispose();
    return 0;
}
