#include "app/ui/media_library/tracks/tracks_model.h"

#include "app/core/media_library/application_media_library.h"
#include "app/core/configuration/configuration.h"
#include "app/core/media_player/media_player.h"
#include "app/mappers/display_mappers.h"
#include "app/ui/media_library/tracks/tracks_table.h"
#include "platform/async.h"

TracksModel::TracksModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int TracksModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_tracks.size());
}

QVariant TracksModel::data(const QModelIndex &index, int role) const
{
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
    default:
        return {};
    }
}

QHash<int, QByteArray> TracksModel::roleNames() const
{
    return {
        {TitleRole, "title"},     {ArtistsRole, "artists"}, {AlbumRole, "album"},      {GenresRole, "genres"},
        {YearRole, "year"},       {UriRole, "uri"},         {CoverIdRole, "coverId"},
    };
}

void TracksModel::setTracks(const QList<medialibrary::Track> &tracks)
{
    // A list shared with the one shown (the same snapshot) is the same list.
    if (tracks.constData() == m_tracks.constData() && tracks.size() == m_tracks.size())
        return;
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
    m_snapshot.reset();
    refresh();
}

void TracksModel::refresh()
{
    if (!m_library)
        return;
    const QString key = QStringLiteral("%1-%2").arg(int(m_library->trackSortType())).arg(m_library->trackSortAscending());
    if (key != m_sortKey) {
        m_sortKey = key;
        emit sortKeyChanged();
    }
    auto snapshot = m_library->snapshot();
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
    platform::runDetached(tracks_table::openRow(m_tracks, row, addAll, open), QStringLiteral("opening a track"));
}
