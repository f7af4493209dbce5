/*
 * Builds a folder's menu and carries out the chosen entry on the library tracks below that folder.
 * A menu value is an index that handlePopupMenuAction checks and passes to run; run collects the
 * tracks from the library snapshot on a worker thread, then hands them to the matching TrackMenus
 * call. finished is emitted once run has completed, so an owner can delete the provider then.
 */
#include "app/ui/media_library/folders/directory_menu_provider.h"

#include "app/core/media_library/application_media_library.h"
#include "app/core/media_player/media_player.h"
#include "app/localization/localization.h"
#include "app/utils/library_chrome/track_menu_providers.h"
#include "platform/async.h"

#include <QDir>
#include <QPointer>
#include <QVariantMap>
#include <QtConcurrent/QtConcurrentRun>
#include <qcorofuture.h>

#include <algorithm>
#include <array>

using medialibrary::Track;

namespace {
struct DirectoryActionInfo
{
    const char *icon;
    // A pointer to member rather than a text, so that label reads the wording from Localization at
    // each call.
    QString Values::*label;
};
const std::array<DirectoryActionInfo, DirectoryMenuProvider::actionCount> &directoryActions()
{
    // The rows must keep the order of the Action enum, because one index picks the row here and
    // the case in run: 3 is playlist_add_check here and addToNowPlaying there.
    static const std::array<DirectoryActionInfo, DirectoryMenuProvider::actionCount> table = {{
        {"play_arrow", &Values::PLAY_ALL},
        {"shuffle", &Values::SHUFFLE},
        {"playlist_play", &Values::PLAY_NEXT},
        {"playlist_add_check", &Values::ADD_TO_NOW_PLAYING},
        {"playlist_add", &Values::ADD_TO_PLAYLIST},
    }};
    return table;
}
} // namespace

DirectoryMenuProvider::DirectoryMenuProvider(QObject *parent)
    : QObject(parent)
{
}

void DirectoryMenuProvider::setDirectory(const QString &directory)
{
    if (directory == m_directory)
        return;
    m_directory = directory;
    emit directoryChanged();
}

QString DirectoryMenuProvider::icon(int action)
{
    if (action < 0 || action >= actionCount)
        return {};
    return QString::fromLatin1(directoryActions()[action].icon);
}

QString DirectoryMenuProvider::label(int action)
{
    if (action < 0 || action >= actionCount)
        return {};
    return Localization::instance().*(directoryActions()[action].label);
}

QVariantList DirectoryMenuProvider::popupMenuItems()
{
    QVariantList items;
    for (int action = 0; action < actionCount; ++action)
        items << QVariantMap{{QStringLiteral("value"), action},
                             {QStringLiteral("icon"), icon(action)},
                             {QStringLiteral("label"), label(action)}};
    return items;
}

void DirectoryMenuProvider::handlePopupMenuAction(const QVariant &action)
{
    bool ok = false;
    const int index = action.toInt(&ok);
    // Null is tested apart from the conversion, so that a dismissed menu cannot pass as index 0,
    // which is playAll. A rejected value returns without emitting finished.
    if (!action.isValid() || action.isNull() || !ok || index < 0 || index >= actionCount)
        return;
    // The lambda captures nothing and takes its data as parameters, which are kept in the
    // coroutine's frame; captures would die with the lambda object while the task is still
    // suspended. The QPointer lets the signal be skipped if the provider was deleted meanwhile.
    auto task = [](QPointer<DirectoryMenuProvider> self, int index) -> QCoro::Task<> {
        co_await self->run(index);
        if (self)
            emit self->finished(index);
    };
    platform::runDetached(task(QPointer<DirectoryMenuProvider>(this), index), QStringLiteral("DirectoryMenuProvider"));
}

QList<Track> DirectoryMenuProvider::tracksUnder(const medialibrary::LibrarySnapshot &snapshot, const QString &directory)
{
    if (directory.isEmpty())
        return {};
    // The closing slash makes the match stop at a folder boundary: "/m/a" becomes "/m/a/", which
    // "/m/ab/x.mp3" does not start with. The root "/" already ends in one and stays as it is.
    QString prefix = QDir::cleanPath(directory);
    if (!prefix.endsWith(QLatin1Char('/')))
        prefix += QLatin1Char('/');
    QList<Track> tracks;
    for (const Track &track : snapshot.tracks) {
        if (track.uri().startsWith(prefix))
            tracks.append(track);
    }
    std::sort(tracks.begin(), tracks.end(), [](const Track &a, const Track &b) {
        const int folded = a.uri().compare(b.uri(), Qt::CaseInsensitive);
        // Paths that differ in case alone fall back to the exact comparison, which gives them a
        // fixed order: "/m/A.mp3" comes before "/m/a.mp3".
        return folded != 0 ? folded < 0 : a.uri() < b.uri();
    });
    return tracks;
}

QCoro::Task<QList<Track>> DirectoryMenuProvider::tracksUnderAsync(
    std::shared_ptr<const medialibrary::LibrarySnapshot> snapshot, QString directory)
{
    if (!snapshot)
        co_return QList<Track>();
    // The shared pointer is captured by value, so the snapshot stays alive for the worker even if
    // the library installs a new one.
    QFuture<QList<Track>> future = QtConcurrent::run(
        [snapshot, directory] { return tracksUnder(*snapshot, directory); });
    QList<Track> tracks = co_await future;
    co_return tracks;
}

QCoro::Task<> DirectoryMenuProvider::run(int action)
{
    if (action < 0 || action >= actionCount || !ApplicationMediaLibrary::isInitialized())
        co_return;
    QPointer<DirectoryMenuProvider> self(this);
    // The directory is copied into the task here, so a later setDirectory does not affect a run
    // already started.
    auto read = tracksUnderAsync(ApplicationMediaLibrary::instance().snapshot(), m_directory);
    const QList<Track> tracks = co_await std::move(read);
    if (tracks.isEmpty()) {
        const Localization &texts = Localization::instance();
        co_await TrackMenus::showMessage(texts.FOLDERS_NO_ITEMS_TITLE, texts.FOLDERS_NO_ITEMS_SUBTITLE);
        co_return;
    }
    MediaPlayer &player = MediaPlayer::instance();
    switch (Action(action)) {
    case Action::playAll:
        co_await TrackMenus::play(player, tracks);
        break;
    case Action::shuffle:
        co_await TrackMenus::shuffle(player, tracks);
        break;
    case Action::playNext:
        co_await TrackMenus::playNext(player, tracks);
        break;
    case Action::addToNowPlaying:
        co_await TrackMenus::addToNowPlaying(player, tracks);
        break;
    case Action::addToPlaylist:
        // Not awaited, unlike the other actions: the run ends as soon as this call returns.
        TrackMenus::addToPlaylist(tracks);
        break;
    }
}
