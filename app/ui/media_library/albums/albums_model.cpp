/*
 * Presents the library's albums as one flat list of rows, with an optional division into album
 * artists laid over it as start rows and counts. Library signals lead to refresh(), which compares
 * the new snapshot and sort order with what is shown and then resets the list, redraws a range of
 * rows or does nothing. Views read by row through data(), or by section and item through rowOf(),
 * on which entry() and label() rest. Playing a group collects its albums' tracks and passes them
 * to the player.
 */
#include "app/ui/media_library/albums/albums_model.h"

#include "app/core/media_library/application_media_library.h"
#include "app/core/media_player/media_player.h"
#include "app/extensions/library_item_extensions.h"
#include "app/utils/covers/cover_resolver.h"
#include "app/utils/library_chrome/track_menu_providers.h"
#include "platform/async.h"

using medialibrary::Album;
using medialibrary::AlbumSortType;

AlbumsModel::AlbumsModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int AlbumsModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant AlbumsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Album &album = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return AlbumExtensions::displayTitle(album);
    case SubtitleRole:
        return AlbumExtensions::displaySubtitle(album);
    case AlbumRole:
        return album.album();
    case AlbumArtistRole:
        return album.albumArtist();
    case YearRole:
        return album.year();
    case CoverRole:
        return CoverResolver::instance().cover(&album);
    case ScrollKeyRole:
        return AlbumExtensions::scrollViewBuilderKey(album, m_sortType);
    default:
        return {};
    }
}

QHash<int, QByteArray> AlbumsModel::roleNames() const
{
    return {
        {TitleRole, "title"}, {SubtitleRole, "subtitle"}, {AlbumRole, "album"},         {AlbumArtistRole, "albumArtist"},
        {YearRole, "year"},   {CoverRole, "cover"},       {ScrollKeyRole, "scrollKey"},
    };
}

// Sort type and direction as numbers: type 2 ascending gives "2-1". Unlike m_key it leaves out the
// album count.
QString AlbumsModel::sortKey() const
{
    return QStringLiteral("%1-%2").arg(int(m_sortType)).arg(m_ascending);
}

QList<Album> AlbumsModel::groupAlbums(int group) const
{
    if (group < 0 || group >= m_groupCounts.size())
        return {};
    // The group's albums stand next to each other in m_rows, so a start and a count are enough to
    // cut them out.
    return m_rows.mid(m_groupStarts.at(group), m_groupCounts.at(group));
}

void AlbumsModel::setLibrary(medialibrary::MediaLibrary *library)
{
    m_library = library;
    // Forgetting the snapshot makes the refresh below take the new library's list as changed, even
    // if its key is the same.
    m_snapshot.reset();
    refresh();
}

void AlbumsModel::followApplicationLibrary()
{
    if (!ApplicationMediaLibrary::isInitialized())
        return;
    auto &library = ApplicationMediaLibrary::instance();
    // The old connections go first, so calling this again does not make each signal refresh twice.
    QObject::disconnect(m_snapshotConnection);
    QObject::disconnect(m_changeConnection);
    m_snapshotConnection =
        connect(&library, &ApplicationMediaLibrary::snapshotGenerationChanged, this, &AlbumsModel::refresh);
    // A sort change announces itself as a change of the library.
    m_changeConnection = connect(&library, &ApplicationMediaLibrary::changed, this, &AlbumsModel::refresh);
    setLibrary(&library);
}

void AlbumsModel::refresh()
{
    if (!m_library)
        return;
    auto snapshot = m_library->snapshot();
    const AlbumSortType sortType = m_library->albumSortType();
    const bool ascending = m_library->albumSortAscending();
    const bool grouped = sortType == AlbumSortType::albumArtist;
    const int albumCount = snapshot ? int(snapshot->albums.size()) : 0;
    // The key joins sort type, direction and album count: type 2, ascending, 40 albums gives
    // "2-1-40". A different key means that rows may have moved, so the list is reset.
    const QString key = QStringLiteral("%1-%2-%3").arg(int(sortType)).arg(ascending).arg(albumCount);
    // Scan progress and other announcements without a new list change nothing.
    const bool sameSnapshot = !m_snapshot.expired() && !m_snapshot.owner_before(snapshot)
        && !snapshot.owner_before(m_snapshot);
    if (sameSnapshot && key == m_key && grouped == m_grouped)
        return;
    m_snapshot = snapshot;

    QList<Album> rows;
    QList<int> starts;
    QStringList names;
    QList<int> counts;
    QStringList keys;
    if (snapshot && grouped) {
        // Lays the groups end to end. Groups of 2 and 3 albums give starts 0 and 2 and counts 2
        // and 3. An artist without a name gets the unknown label and the key "U".
        for (const medialibrary::AlbumArtistGroup &group : snapshot->albumArtists) {
            starts << int(rows.size());
            rows += group.albums;
            names << (group.name.isEmpty() ? unknownArtist : group.name);
            counts << int(group.albums.size());
            keys << (group.name.isEmpty() ? QStringLiteral("U") : group.name.left(1));
        }
    } else if (snapshot) {
        rows = snapshot->albums;
    }

    const bool keyChanges = key != m_key || grouped != m_grouped;
    // Checked apart from the key, whose count comes from the plain album list, while grouped rows
    // are added up from the groups.
    const bool countChanges = rows.size() != m_rows.size();
    // Set before the views are told, since the scroll keys they read again depend on the sort
    // type.
    m_sortType = sortType;
    m_ascending = ascending;
    if (keyChanges || countChanges) {
        beginResetModel();
        m_rows = std::move(rows);
        m_grouped = grouped;
        m_key = key;
        m_groupStarts = std::move(starts);
        ++m_resets;
        endResetModel();
        if (countChanges)
            emit countChanged();
        if (keyChanges)
            emit keyChanged();
    } else {
        // Same key: redraw the rows that differ, in place.
        qsizetype first = -1;
        qsizetype last = -1;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            // Both lists have the same length in this branch, so the index is valid in each. One
            // range covers all differences: if rows 3 and 7 differ, rows 3 to 7 are redrawn.
            if (rows.at(i) != m_rows.at(i)) {
                if (first < 0)
                    first = i;
                last = i;
            }
        }
        m_rows = std::move(rows);
        m_groupStarts = std::move(starts);
        if (first >= 0) {
            ++m_revision;
            emit dataChanged(index(int(first)), index(int(last)));
            emit revisionChanged();
        }
    }
    // Groups are compared on their own, as a name or a count can change while the number of rows
    // stays the same.
    if (names != m_groupNames || counts != m_groupCounts || keys != m_groupKeys) {
        m_groupNames = std::move(names);
        m_groupCounts = std::move(counts);
        m_groupKeys = std::move(keys);
        emit groupsChanged();
    }
}

// Turns a section and an item into a row, or -1 when out of range. Section 1 is group 0: with
// starts 0 and 2, section 2 and item 1 give row 2 + 1 = 3.
int AlbumsModel::rowOf(int section, int item) const
{
    if (item < 0)
        return -1;
    // Section 0: every row (the grouped view's first section holds none).
    if (section == 0)
        return item < m_rows.size() ? item : -1;
    if (!m_grouped)
        return -1;
    const int group = section - 1;
    if (group < 0 || group >= m_groupCounts.size() || item >= m_groupCounts.at(group))
        return -1;
    return m_groupStarts.at(group) + item;
}

QVariantMap AlbumsModel::entry(int section, int item) const
{
    const int row = rowOf(section, item);
    // Callers get a map even for a bad position, and must look at "valid" before the other fields,
    // which are then absent.
    if (row < 0)
        return {{QStringLiteral("valid"), false}};
    const Album &album = m_rows.at(row);
    return {
        {QStringLiteral("valid"), true},
        {QStringLiteral("title"), AlbumExtensions::displayTitle(album)},
        {QStringLiteral("subtitle"), AlbumExtensions::displaySubtitle(album)},
        {QStringLiteral("album"), album.album()},
        {QStringLiteral("albumArtist"), album.albumArtist()},
        {QStringLiteral("year"), album.year()},
        {QStringLiteral("cover"), CoverResolver::instance().cover(&album)},
        {QStringLiteral("scrollKey"), AlbumExtensions::scrollViewBuilderKey(album, m_sortType)},
    };
}

QString AlbumsModel::label(int section, int item) const
{
    const int row = rowOf(section, item);
    return row < 0 ? QString() : AlbumExtensions::scrollViewBuilderKey(m_rows.at(row), m_sortType);
}

void AlbumsModel::playGroup(int group)
{
    if (!m_library || group < 0 || group >= m_groupCounts.size())
        return;
    // groupAlbums() returns a list of its own, so a refresh during playback's preparation does not
    // change what is played.
    platform::runDetached(playAlbums(*m_library, MediaPlayer::instance(), groupAlbums(group)),
                          QStringLiteral("AlbumsModel: playing an album artist"));
}

QCoro::Task<> AlbumsModel::playAlbums(medialibrary::MediaLibrary &library, MediaPlayer &player, QList<Album> albums)
{
    std::vector<QCoro::Task<QList<medialibrary::Track>>> requests;
    requests.reserve(albums.size());
    // All requests are started before the first is awaited, so they can overlap. Awaiting them in
    // list order keeps the tracks in album order, whichever finishes first.
    for (const Album &album : albums)
        requests.push_back(library.tracksFromAlbum(album));
    QList<medialibrary::Track> tracks;
    for (auto &request : requests)
        tracks += co_await request;
    // With no tracks the player is left as it is.
    if (tracks.isEmpty())
        co_return;
    co_await TrackMenus::play(player, std::move(tracks));
}
