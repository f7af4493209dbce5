/*
 * Presents a list of tracks to QML, one row each, and carries out what the user does with a row.
 * When following a library, its signal leads to refresh, which compares snapshots and passes a new
 * list to setTracks, the one place where the rows are replaced. Covers and selection live in
 * shared singletons and are looked up per row. Opening a track and running a menu choice go on
 * detached and work on their own copy of the data, so neither depends on the model staying alive.
 */
#include "app/ui/media_library/tracks/tracks_model.h"

#include "app/core/media_library/application_media_library.h"
#include "app/core/configuration/configuration.h"
#include "app/core/media_player/media_player.h"
#include "app/extensions/library_item_extensions.h"
#include "app/mappers/display_mappers.h"
#include "app/mappers/track_mappers.h"
#include "app/utils/covers/cover_resolver.h"
#include "app/ui/media_library/tracks/tracks_table.h"
#include "app/state/selection.h"
#include "app/ui/media_library/track_menu_provider.h"
#include "platform/async.h"

#include <QPointer>

TracksModel::TracksModel(QObject *parent)
    : QAbstractListModel(parent)
{
    // A picture found later (after a scan, a reset) changes its address:
    // shown rows ask again.
    connect(&CoverResolver::instance(), &CoverResolver::revisionChanged, this, [this] {
        // With no rows the last index would be -1 and the range invalid. Naming only CoverRole
        // spares views from reading the other roles again.
        if (!m_tracks.isEmpty())
            emit dataChanged(index(0), index(int(m_tracks.size()) - 1), {CoverRole});
    });
}

int TracksModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_tracks.size());
}

QVariant TracksModel::data(const QModelIndex &index, int role) const
{
    // Rejects invalid, foreign and out-of-range indexes, so at() below gets a row that exists.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const medialibrary::Track &track = m_tracks.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return track.title();
    case ArtistsRole:
        return track.artists();
    case AlbumRole:
        return track.album();
    case GenresRole:
        return track.genres();
    case YearRole:
        return track.year();
    case UriRole:
        return track.uri();
    case CoverIdRole:
        return MediaLibraryItemMappers::toImageKey(track);
    case KeyRole:
        return TrackExtensions::scrollViewBuilderKey(track, m_sortType);
    case CoverRole:
        // Registers the track's picture with the resolver on first sight:
        // asked only for the rows a view shows.
        return CoverResolver::instance().cover(&track);
    case TitleTextRole:
        return TrackMappers::toTitleTappableText(track).toVariant();
    case ArtistsTextRole:
        return TrackMappers::toArtistsTappableText(track).toVariant();
    case AlbumTextRole:
        return TrackMappers::toAlbumTappableText(track).toVariant();
    case GenresTextRole:
        return TrackMappers::toGenresTappableText(track).toVariant();
    case YearTextRole:
        return TrackMappers::toYearTappableText(track).toVariant();
    case SubtitleTextRole:
        return TrackMappers::toSubtitleTappableText(track).toVariant();
    default:
        return {};
    }
}

// This hash replaces the default names, so QML reaches the title as "title" and not as "display";
// C++ views can still ask for Qt::DisplayRole.
QHash<int, QByteArray> TracksModel::roleNames() const
{
    return {
        {TitleRole, "title"},     {ArtistsRole, "artists"}, {AlbumRole, "album"},      {GenresRole, "genres"},
        {YearRole, "year"},       {UriRole, "uri"},         {CoverIdRole, "coverId"},
        {KeyRole, "key"},         {CoverRole, "cover"},     {TitleTextRole, "titleText"},
        {ArtistsTextRole, "artistsText"}, {AlbumTextRole, "albumText"}, {GenresTextRole, "genresText"},
        {YearTextRole, "yearText"}, {SubtitleTextRole, "subtitleText"},
    };
}

void TracksModel::setTracks(const QList<medialibrary::Track> &tracks)
{
    // A list shared with the one shown (the same snapshot) is the same list.
    if (tracks.constData() == m_tracks.constData() && tracks.size() == m_tracks.size())
        return;
    // Compared before the assignment, while the old size is still known; the signal goes out after
    // the reset, when count() already returns the new size.
    const bool countChanges = tracks.size() != m_tracks.size();
    beginResetModel();
    m_tracks = tracks;
    ++m_resets;
    endResetModel();
    if (countChanges)
        emit countChanged();
}

void TracksModel::setLibrary(medialibrary::MediaLibrary *library)
{
    m_library = library;
    // Forgets the previous library's snapshot, so that the comparison in refresh starts afresh.
    m_snapshot.reset();
    refresh();
}

void TracksModel::refresh()
{
    if (!m_library)
        return;
    // Sort type and direction as numbers: type 2 gives "2-1" ascending and "2-0" descending.
    const QString key = QStringLiteral("%1-%2").arg(int(m_library->trackSortType())).arg(m_library->trackSortAscending());
    // Set before the rows are replaced, because KeyRole computes its text from this sort type as
    // soon as views read the new rows.
    m_sortType = m_library->trackSortType();
    if (key != m_sortKey) {
        m_sortKey = key;
        emit sortKeyChanged();
    }
    auto snapshot = m_library->snapshot();
    // Compares identity, not content. m_snapshot keeps the old snapshot alive, so a new one can't
    // turn up at the same address and be mistaken for it.
    if (snapshot == m_snapshot)
        return;
    m_snapshot = snapshot;
    setTracks(snapshot ? snapshot->tracks : QList<medialibrary::Track>{});
}

void TracksModel::followApplicationLibrary()
{
    if (!ApplicationMediaLibrary::isInitialized())
        return;
    auto &library = ApplicationMediaLibrary::instance();
    // Without this, a second call would leave two connections and run refresh twice for each new
    // snapshot.
    QObject::disconnect(m_connection);
    m_connection = connect(&library, &ApplicationMediaLibrary::snapshotGenerationChanged, this, &TracksModel::refresh);
    setLibrary(&library);
}

void TracksModel::openRow(int row)
{
    const bool addAll = Configuration::hasInstance() && Configuration::instance().mediaLibraryAddPlaylistToNowPlaying();
    auto open = [](QList<Playable> playables, qint64 index) -> QCoro::Task<> {
        MediaPlayer::OpenOptions options;
        options.index = index;
        co_await MediaPlayer::instance().open(std::move(playables), options);
    };
    // The list is passed by value, so a reset during the mapping doesn't shift the tracks the row
    // number refers to.
    platform::runDetached(tracks_table::openRow(m_tracks, row, addAll, open), QStringLiteral("opening a track"));
}

bool TracksModel::isSelected(int row) const
{
    if (row < 0 || row >= m_tracks.size())
        return false;
    // Selection goes by uri and not by row, so it survives resets and re-sorting.
    return Selection::instance().contains(m_tracks.at(row).uri());
}

void TracksModel::setSelected(int row, bool selected)
{
    if (row < 0 || row >= m_tracks.size())
        return;
    const medialibrary::Track &track = m_tracks.at(row);
    if (selected)
        Selection::instance().select(track);
    else
        Selection::instance().unselect(track.uri());
}

QVariantList TracksModel::menuItems(int row)
{
    if (row < 0 || row >= m_tracks.size())
        return {};
    if (!m_menu)
        m_menu = new TrackMenuProvider(this);
    // Needed before the items are built, since the lyrics label depends on the track. The one menu
    // object is reused for every row, which is why menuAction doesn't run choices on it.
    m_menu->setTrack(m_tracks.at(row));
    QVariantList out;
    const QVariantList items = m_menu->popupMenuItems();
    out.reserve(items.size());
    for (const QVariant &item : items) {
        const QVariantMap entry = item.toMap();
        out.append(QVariantMap{{QStringLiteral("value"), entry.value(QStringLiteral("value"))},
                               {QStringLiteral("text"), entry.value(QStringLiteral("label"))},
                               {QStringLiteral("icon"), entry.value(QStringLiteral("icon"))}});
    }
    return out;
}

void TracksModel::menuAction(int row, const QVariant &value)
{
    if (row < 0 || row >= m_tracks.size())
        return;
    // A menu of its own, parentless: the choice (and the questions it asks)
    // outlives a table that goes away meanwhile, and keeps its track.
    auto *menu = new TrackMenuProvider;
    menu->setTrack(m_tracks.at(row));
    // Connected before the action starts, because an action that never has to wait emits finished
    // inside handlePopupMenuAction.
    QObject::connect(menu, &TrackMenuProvider::finished, menu, &QObject::deleteLater);
    bool ok = false;
    const int action = value.toInt(&ok);
    // Mirrors the check in handlePopupMenuAction and has to stay in step with it: a value rejected
    // there never leads to finished, so the menu is deleted below instead.
    const bool known = value.isValid() && !value.isNull() && ok && TrackMenuProvider::visible(action);
    menu->handlePopupMenuAction(value);
    if (!known)
        menu->deleteLater();
}
