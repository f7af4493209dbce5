/*
 * Serves albums, artists or genres to a view as one flat list with a shared set of roles. Each
 * setter builds a fresh set of rows and hands it to replace(), which swaps the whole list in one
 * model reset; data() then answers from those rows. The kind given at construction controls genre
 * colours and artist cover refreshes, so it has to match the setter used.
 */
#include "app/ui/media_library/search/library_items_model.h"

#include "app/extensions/library_item_extensions.h"
#include "app/mappers/display_mappers.h"
#include "app/ui/media_library/genres/genre_colors.h"
#include "app/ui/media_library/library_names_model.h"
#include "app/utils/covers/cover_resolver.h"

LibraryItemsModel::LibraryItemsModel(Kind kind, QObject *parent)
    : QAbstractListModel(parent)
    , m_kind(kind)
{
    // Album covers are stored when the rows are built, so a refresh signal would only make views
    // read the same value again.
    if (m_kind != Kind::Artist)
        return;
    // An artist picture found later, edited or removed changes its address.
    connect(&CoverResolver::instance(), &CoverResolver::revisionChanged, this, [this] {
        // An empty list has no valid last index: the range would run from 0 to -1.
        if (!m_rows.isEmpty())
            emit dataChanged(index(0), index(int(m_rows.size()) - 1), {CoverRole});
    });
}

int LibraryItemsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant LibraryItemsModel::data(const QModelIndex &index, int role) const
{
    // Stale or foreign indexes stop here, which keeps the at() below within range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return row.title;
    case SubtitleRole:
        return row.subtitle;
    case CoverIdRole:
        return row.coverId;
    case NameRole:
        return row.name;
    case AlbumArtistRole:
        return row.albumArtist;
    case YearRole:
        return row.year;
    case CoverRole:
        // Artist covers are resolved on each read, so the dataChanged sent on a revision change
        // fetches the new address.
        return row.artist ? CoverResolver::instance().cover(&*row.artist) : row.cover;
    case ColorRole:
        // The colour is keyed on the raw name, not on the display title.
        return m_kind == Kind::Genre ? QVariant(genre_colors::color(row.name)) : QVariant();
    case TextColorRole:
        return m_kind == Kind::Genre ? QVariant(genre_colors::textColor(genre_colors::color(row.name))) : QVariant();
    default:
        return {};
    }
}

QHash<int, QByteArray> LibraryItemsModel::roleNames() const
{
    return {{TitleRole, "title"}, {SubtitleRole, "subtitle"},       {CoverIdRole, "coverId"},
            {NameRole, "name"},   {AlbumArtistRole, "albumArtist"}, {YearRole, "year"},
            {CoverRole, "cover"}, {ColorRole, "color"},             {TextColorRole, "textColor"}};
}

void LibraryItemsModel::setAlbums(const QList<medialibrary::Album> &albums)
{
    QList<Row> rows;
    rows.reserve(albums.size());
    // Values are matched to Row's fields by position, so their order matters.
    for (const auto &album : albums)
        rows.append({AlbumExtensions::displayTitle(album), AlbumExtensions::displaySubtitle(album),
                     MediaLibraryItemMappers::toImageKey(album), album.album(), album.albumArtist(), album.year(),
                     std::nullopt, CoverResolver::instance().cover(&album)});
    replace(std::move(rows));
}

void LibraryItemsModel::setArtists(const QList<medialibrary::Artist> &artists)
{
    QList<Row> rows;
    rows.reserve(artists.size());
    for (const auto &artist : artists)
        rows.append({LibraryNamesModel::displayName(LibraryNamesModel::Kind::Artists, artist.artist()), {},
                     MediaLibraryItemMappers::toImageKey(artist), artist.artist(), {}, 0, artist, {}});
    replace(std::move(rows));
}

void LibraryItemsModel::setGenres(const QList<medialibrary::Genre> &genres)
{
    QList<Row> rows;
    rows.reserve(genres.size());
    for (const auto &genre : genres)
        rows.append({LibraryNamesModel::displayName(LibraryNamesModel::Kind::Genres, genre.genre()), {},
                     MediaLibraryItemMappers::toImageKey(genre), genre.genre(), {}, 0, std::nullopt, {}});
    replace(std::move(rows));
}

void LibraryItemsModel::replace(QList<Row> rows)
{
    // Compare before the move, while m_rows still holds the old list. Replacing 5 rows with 5
    // others resets the model without countChanged; going from 5 to 3 emits it, after the reset
    // has ended.
    const bool countChanges = rows.size() != m_rows.size();
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    if (countChanges)
        emit countChanged();
}
