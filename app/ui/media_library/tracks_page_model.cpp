/*
 * Serves a list of tracks as rows for QML and runs taps, page actions, menus and selection on
 * them. A library change is compared with the last snapshot seen; a new one starts a detached loop
 * that calls reload(), which awaits the subclass's readAgain() and then leaves the page if no
 * tracks remain. The loop's flags let one read run at a time. Coroutines here may outlive the
 * page, so they hold a QPointer and check it after each wait.
 */
#include "app/ui/media_library/tracks_page_model.h"

#include "app/core/media_library/application_media_library.h"
#include "app/core/media_player/media_player.h"
#include "app/localization/localization.h"
#include "app/mappers/track_mappers.h"
#include "app/state/selection.h"
#include "app/ui/media_library/library_navigation.h"
#include "app/ui/media_library/track_menu_provider.h"
#include "app/ui/media_library/tracks/tracks_table.h"
#include "app/ui/router/router.h"
#include "platform/async.h"

#include <array>

using medialibrary::Track;

namespace {
// One page action. The label is a pointer to a member of Values, so the text is looked up in the
// current Localization at each call and not frozen into the table.
struct PageAction
{
    const char *icon;
    QString Values::*label;
    TracksMenuProvider::Action action;
};
const std::array<PageAction, TracksPageModel::actionCount> &pageActions()
{
    // The position in this table is the action number QML passes to actionIcon(), actionLabel()
    // and runAction(), so reordering rows changes what each number does.
    static const std::array<PageAction, TracksPageModel::actionCount> table = {{
        {"play_arrow", &Values::PLAY_NOW, TracksMenuProvider::Action::playAll},
        {"shuffle", &Values::SHUFFLE, TracksMenuProvider::Action::shuffle},
        {"playlist_play", &Values::PLAY_NEXT, TracksMenuProvider::Action::playNext},
        {"playlist_add_check", &Values::ADD_TO_NOW_PLAYING, TracksMenuProvider::Action::addToNowPlaying},
    }};
    return table;
}
} // namespace

TracksPageModel::TracksPageModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_tracksMenu(new TracksMenuProvider(this))
{
    if (ApplicationMediaLibrary::isInitialized()) {
        ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
        // Remembering the snapshot now makes a later signal that still carries the same one count
        // as no change.
        m_seen = library.snapshot();
        connect(&library, &ApplicationMediaLibrary::changed, this, &TracksPageModel::libraryChanged);
    }
}

TracksPageModel::~TracksPageModel() = default;

// The menu provider receives the new list before the signals go out, so a handler finds rows and
// menu in agreement. countChanged needs a different size, while tracksChanged follows each
// replacement.
void TracksPageModel::replaceTracks(QList<Track> tracks)
{
    const int before = count();
    beginResetModel();
    m_tracks = std::move(tracks);
    endResetModel();
    m_tracksMenu->setTracks(m_tracks);
    if (count() != before)
        emit countChanged();
    emit tracksChanged();
}

int TracksPageModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant TracksPageModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return {};
    const Track &track = m_tracks.at(index.row());
    switch (role) {
    case KeyRole:
        // The key is the row number, so a track that occurs twice still gets two distinct keys.
        return QString::number(index.row());
    case NumberRole:
        // A track without a number shows 1.
        return track.trackNumber() == 0 ? qint64(1) : track.trackNumber();
    case TitleRole:
        return TrackMappers::toTitleTappableText(track).toVariant();
    case AlbumRole:
        return TrackMappers::toAlbumTappableText(track).toVariant();
    case UriRole:
        return track.uri();
    case TitleTextRole:
    case Qt::DisplayRole:
        return track.title();
    default:
        return {};
    }
}

QHash<int, QByteArray> TracksPageModel::roleNames() const
{
    return {{KeyRole, "key"},     {NumberRole, "number"}, {TitleRole, "title"},
            {AlbumRole, "album"}, {UriRole, "uri"},       {TitleTextRole, "titleText"}};
}

QString TracksPageModel::actionIcon(int action)
{
    return action >= 0 && action < actionCount ? QString::fromLatin1(pageActions()[action].icon) : QString();
}

QString TracksPageModel::actionLabel(int action)
{
    return action >= 0 && action < actionCount ? Localization::instance().*(pageActions()[action].label) : QString();
}

void TracksPageModel::runAction(int action)
{
    if (action < 0 || action >= actionCount)
        return;
    // Hands over the list again right before the action, so it covers the rows as they are now.
    m_tracksMenu->setTracks(m_tracks);
    m_tracksMenu->handlePopupMenuAction(int(pageActions()[action].action));
}

void TracksPageModel::openRow(int row)
{
    platform::runDetached(open(row), QStringLiteral("tracks page: opening a track"));
}

QCoro::Task<> TracksPageModel::open(int row)
{
    auto open = [](QList<Playable> playables, qint64 index) -> QCoro::Task<> {
        MediaPlayer::OpenOptions options;
        options.index = index;
        co_await MediaPlayer::instance().open(std::move(playables), options);
    };
    // Works on its own copy, because a library change may replace m_tracks while the mapping is
    // awaited. Nothing after the wait touches this object.
    QList<Track> tracks = m_tracks;
    co_await tracks_table::openRow(std::move(tracks), row, true, open);
}

void TracksPageModel::prepareTrackMenu(QObject *provider, int row) const
{
    auto *menu = qobject_cast<TrackMenuProvider *>(provider);
    if (menu && row >= 0 && row < count())
        menu->setTrack(m_tracks.at(row));
}

bool TracksPageModel::isSelected(int row) const
{
    // Selection goes by address: two rows with the same uri are selected and unselected together.
    return row >= 0 && row < count() && Selection::instance().contains(m_tracks.at(row).uri());
}

void TracksPageModel::setSelected(int row, bool selected)
{
    if (row < 0 || row >= count())
        return;
    Selection &selection = Selection::instance();
    const Track &track = m_tracks.at(row);
    if (selected) {
        QList<Track> next = selection.tracks();
        if (!selection.contains(track.uri()))
            next.append(track);
        selection.set(next);
    } else {
        selection.unselect(track.uri());
    }
}

void TracksPageModel::libraryChanged()
{
    ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
    // Progress reports change nothing of the lists.
    if (library.snapshot() == m_seen)
        return;
    // Holding the old snapshot until here also keeps its address from being reused, so comparing
    // pointers is enough to tell a new one.
    m_seen = library.snapshot();
    // A read is under way and may have started from older lists. The running loop sees the flag
    // and goes round once more, however many changes came in: three during one read cost one extra
    // read.
    if (m_reading) {
        m_readAgain = true;
        return;
    }
    // The pointer is a parameter and not a capture: parameters are kept in the coroutine's frame,
    // while the lambda object is gone once this function returns.
    auto task = [](QPointer<TracksPageModel> self) -> QCoro::Task<> {
        while (self) {
            self->m_reading = true;
            // Cleared before the read, so a change arriving during it is not lost.
            self->m_readAgain = false;
            co_await self->reload();
            if (!self)
                co_return;
            self->m_reading = false;
            if (!self->m_readAgain)
                break;
        }
    };
    platform::runDetached(task(QPointer<TracksPageModel>(this)), QStringLiteral("tracks page: reading again"));
}

QCoro::Task<> TracksPageModel::reload()
{
    if (!ApplicationMediaLibrary::isInitialized() || !hasItem())
        co_return;
    QPointer<TracksPageModel> self(this);
    // False means another item took over during the read, so an empty list would say nothing about
    // the item now shown.
    const bool current = co_await readAgain();
    if (!self || !current)
        co_return;
    if (m_tracks.isEmpty())
        popIfShown();
}

void TracksPageModel::popIfShown()
{
    if (m_popped)
        return;
    // Set before the route is removed, so a call made in reaction to the removal ends at the check
    // above. It stays set until resetPopped().
    m_popped = true;
    // Only this page leaves; whatever the user is looking at above or below
    // it stays.
    if (QObject *extra = routeExtra())
        Router::instance().removeWithExtra(extra);
    emit emptied();
}
