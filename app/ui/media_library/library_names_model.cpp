/*
 * Serves artists or genres from a library snapshot to a view and decides between a full reset and
 * an in-place redraw. Setting a library and the library's own signals all lead to refresh(), which
 * compares the snapshot and the key with the last ones and then swaps the lists. Roles, entry()
 * and label() read those lists together with the sort type taken in the same refresh. Artist
 * pictures change on a separate path that leaves the lists alone and announces only the cover role
 * and its revision.
 */
#include "app/ui/media_library/library_names_model.h"

#include "app/core/media_library/application_media_library.h"
#include "app/extensions/library_item_extensions.h"
#include "app/state/artist_image_notifier.h"
#include "app/ui/media_library/genres/genre_colors.h"
#include "app/utils/covers/cover_resolver.h"

using medialibrary::Artist;
using medialibrary::Genre;

LibraryNamesModel::LibraryNamesModel(Kind kind, QObject *parent)
    : QAbstractListModel(parent)
    , m_kind(kind)
{
    if (m_kind != Kind::Artists)
        return;
    // A picture found later, edited or removed changes its address.
    const auto pictures = [this] {
        // The counter rises before the signals, so whoever reads it in response sees the new
        // value. Which artist changed is not looked at, hence the range over all rows.
        ++m_coverRevision;
        emit coversChanged();
        if (!m_artists.isEmpty())
            emit dataChanged(index(0), index(int(m_artists.size()) - 1), {CoverRole});
    };
    connect(&CoverResolver::instance(), &CoverResolver::revisionChanged, this, pictures);
    // Followed only if the notifier exists when the model is built; there is no later attempt.
    if (ArtistImageNotifier::isInitialized())
        connect(&ArtistImageNotifier::instance(), &ArtistImageNotifier::keyChanged, this, pictures);
}

int LibraryNamesModel::count() const
{
    return int(m_kind == Kind::Artists ? m_artists.size() : m_genres.size());
}

int LibraryNamesModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : count();
}

QString LibraryNamesModel::displayName(Kind kind, const QString &name)
{
    if (!name.isEmpty())
        return name;
    return kind == Kind::Artists ? unknownArtist : unknownGenre;
}

QString LibraryNamesModel::nameAt(int row) const
{
    // The row must be within the list; callers check it first.
    return m_kind == Kind::Artists ? m_artists.at(row).artist() : m_genres.at(row).genre();
}

QVariant LibraryNamesModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int row = index.row();
    switch (role) {
    // The stored name, which may be empty; the title role puts the "Unknown" text in its place.
    case NameRole:
        return nameAt(row);
    case Qt::DisplayRole:
    case TitleRole:
        return displayName(m_kind, nameAt(row));
    case ScrollKeyRole:
        return label(row);
    case CoverRole:
        return cover(row);
    case ColorRole:
        return m_kind == Kind::Genres ? QVariant(genre_colors::color(nameAt(row))) : QVariant();
    case TextColorRole:
        return m_kind == Kind::Genres ? QVariant(genre_colors::textColor(genre_colors::color(nameAt(row))))
                                      : QVariant();
    default:
        return {};
    }
}

QHash<int, QByteArray> LibraryNamesModel::roleNames() const
{
    // Replaces the base class's names, so QML delegates reach the shown text as "title" and not as
    // "display".
    return {{NameRole, "name"},   {TitleRole, "title"}, {ScrollKeyRole, "scrollKey"},
            {CoverRole, "cover"}, {ColorRole, "color"}, {TextColorRole, "textColor"}};
}

void LibraryNamesModel::setLibrary(medialibrary::MediaLibrary *library)
{
    m_library = library;
    // Forgetting the old snapshot makes refresh() read the lists even if the key is unchanged. The
    // key stays, so a library with the same sorting and size is redrawn in place.
    m_snapshot.reset();
    refresh();
}

void LibraryNamesModel::followApplicationLibrary()
{
    if (!ApplicationMediaLibrary::isInitialized())
        return;
    auto &library = ApplicationMediaLibrary::instance();
    // Dropping the earlier connections first keeps a repeated call from running refresh() twice
    // per signal.
    QObject::disconnect(m_snapshotConnection);
    QObject::disconnect(m_changeConnection);
    m_snapshotConnection =
        connect(&library, &ApplicationMediaLibrary::snapshotGenerationChanged, this, &LibraryNamesModel::refresh);
    // A sort change announces itself as a change of the library.
    m_changeConnection = connect(&library, &ApplicationMediaLibrary::changed, this, &LibraryNamesModel::refresh);
    setLibrary(&library);
}

namespace {
// The first and last index at which two lists differ; -1 when equal.
template<typename T>
std::pair<qsizetype, qsizetype> differingRange(const QList<T> &a, const QList<T> &b)
{
    // Only the common length is compared, so the caller ensures equal sizes. If rows 2 and 5
    // differ, the result is {2, 5}, and rows 3 and 4 are redrawn along with them.
    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype i = 0; i < a.size() && i < b.size(); ++i) {
        if (a.at(i) != b.at(i)) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    return {first, last};
}
} // namespace

void LibraryNamesModel::refresh()
{
    // Also null once the library has been destroyed; the rows already loaded then stay.
    if (!m_library)
        return;
    auto snapshot = m_library->snapshot();
    const bool artists = m_kind == Kind::Artists;
    const int sortType = artists ? int(m_library->artistSortType()) : int(m_library->genreSortType());
    const bool ascending = artists ? m_library->artistSortAscending() : m_library->genreSortAscending();
    const qsizetype size = !snapshot ? 0 : artists ? snapshot->artists.size() : snapshot->genres.size();
    // Sort type 2, ascending, 40 items gives "2-1-40". One more item gives "2-1-41" and thereby a
    // reset.
    const QString key = QStringLiteral("%1-%2-%3").arg(sortType).arg(ascending).arg(size);
    // Scan progress and other announcements without a new list change nothing.
    const bool sameSnapshot = !m_snapshot.expired() && !m_snapshot.owner_before(snapshot)
        && !snapshot.owner_before(m_snapshot);
    // Sameness is judged by shared ownership, not by address, as a freed snapshot's address can be
    // used again. The pointer kept is weak, so the model does not keep an old snapshot alive.
    // Without a snapshot this test fails, and the comparison further down finds nothing to redraw.
    if (sameSnapshot && key == m_key)
        return;
    m_snapshot = snapshot;
    QList<Artist> newArtists = snapshot && artists ? snapshot->artists : QList<Artist>();
    QList<Genre> newGenres = snapshot && !artists ? snapshot->genres : QList<Genre>();
    // Set before any signal goes out, because views answer by reading label(), which depends on
    // it.
    m_sortType = sortType;
    m_ascending = ascending;

    const bool keyChanges = key != m_key;
    // count() still refers to the old lists here, so this has to stay above the moves.
    const bool countChanges = size != count();
    if (keyChanges || countChanges) {
        beginResetModel();
        m_artists = std::move(newArtists);
        m_genres = std::move(newGenres);
        m_key = key;
        ++m_resets;
        endResetModel();
        // Announced after the reset has ended, when rows, count and key already agree.
        if (countChanges)
            emit countChanged();
        if (keyChanges)
            emit keyChanged();
        return;
    }
    // Same key: redraw the rows that differ, in place.
    const auto [first, last] = artists ? differingRange(newArtists, m_artists) : differingRange(newGenres, m_genres);
    // The comparison needed the old lists, while views answering dataChanged need the new ones;
    // the swap belongs between the two.
    m_artists = std::move(newArtists);
    m_genres = std::move(newGenres);
    if (first >= 0) {
        ++m_revision;
        emit dataChanged(index(int(first)), index(int(last)));
        emit revisionChanged();
    }
}

QVariantMap LibraryNamesModel::entry(int row) const
{
    // A tile may still ask for a row that a refresh has removed; it gets a map with valid false.
    if (row < 0 || row >= count())
        return {{QStringLiteral("valid"), false}};
    const QString name = nameAt(row);
    QVariantMap map{
        {QStringLiteral("valid"), true},
        {QStringLiteral("name"), name},
        {QStringLiteral("title"), displayName(m_kind, name)},
        {QStringLiteral("scrollKey"), label(row)},
    };
    if (m_kind == Kind::Genres) {
        const QColor color = genre_colors::color(name);
        map.insert(QStringLiteral("color"), color);
        map.insert(QStringLiteral("textColor"), genre_colors::textColor(color));
    }
    return map;
}

QString LibraryNamesModel::cover(int row) const
{
    if (m_kind != Kind::Artists || row < 0 || row >= count())
        return {};
    return CoverResolver::instance().cover(&m_artists.at(row));
}

QString LibraryNamesModel::label(int row) const
{
    if (row < 0 || row >= count())
        return {};
    // The stored number can be cast to this kind's enum because refresh() took it from the sort
    // setting of the same kind.
    if (m_kind == Kind::Artists)
        return ArtistExtensions::scrollViewBuilderKey(m_artists.at(row), medialibrary::ArtistSortType(m_sortType));
    return GenreExtensions::scrollViewBuilderKey(m_genres.at(row), medialibrary::GenreSortType(m_sortType));
}
