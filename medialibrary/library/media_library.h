#pragma once

#include "medialibrary/src/models/album.h"
#include "medialibrary/src/models/artist.h"
#include "medialibrary/src/models/genre.h"
#include "medialibrary/src/models/library_enums.h"
#include "medialibrary/src/models/lookup_keys.h"
#include "medialibrary/src/models/track.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

namespace medialibrary {

class Playlists;

// The sort settings of the four lists.
struct SortSettings
{
    AlbumSortType albumSortType = AlbumSortType::album;
    bool albumSortAscending = true;
    ArtistSortType artistSortType = ArtistSortType::artist;
    bool artistSortAscending = true;
    GenreSortType genreSortType = GenreSortType::genre;
    bool genreSortAscending = true;
    TrackSortType trackSortType = TrackSortType::title;
    bool trackSortAscending = true;
};

// Sort settings to change; those left out keep their stored value.
struct SortChanges
{
    std::optional<AlbumSortType> albumSortType;
    std::optional<bool> albumSortAscending;
    std::optional<ArtistSortType> artistSortType;
    std::optional<bool> artistSortAscending;
    std::optional<GenreSortType> genreSortType;
    std::optional<bool> genreSortAscending;
    std::optional<TrackSortType> trackSortType;
    std::optional<bool> trackSortAscending;
};

// The albums of one album artist; the groups are ordered by their lower-cased
// names, with the group of the empty name last.
struct AlbumArtistGroup
{
    QString name;
    QList<Album> albums;
};

// Matches of a search, one list per kind.
struct SearchResults
{
    QList<Album> albums;
    QList<Track> tracks;
    QList<Artist> artists;
    QList<Genre> genres;

    // Every match as one list: albums, then tracks, artists and genres. Each
    // entry owns a copy of its item (items are implicitly shared, so copies
    // are cheap): the list outlives this object, search(q).items() included.
    QList<std::shared_ptr<const MediaLibraryItem>> items() const;
    qsizetype size() const { return albums.size() + tracks.size() + artists.size() + genres.size(); }
};

// Everything a reload computes; replaced whole, never edited in place.
struct LibrarySnapshot
{
    QList<Album> albums;
    QList<Artist> artists;
    QList<Genre> genres;
    QList<Track> tracks;
    QList<AlbumArtistGroup> albumArtists;
    QHash<TrackLookupKey, Track> trackLookup;
    QHash<AlbumLookupKey, Album> albumLookup;
    QHash<ArtistLookupKey, Artist> artistLookup;
    QHash<GenreLookupKey, Genre> genreLookup;
    // Lower-cased names, index for index with the lists, for search; a title
    // made only of ASCII has a null entry (it is lowered as it is compared).
    QStringList albumNames;
    QStringList trackTitles;
    QStringList artistNames;
    QStringList genreNames;
    bool populated = false;
};

// The observable state of the music library: its lists in their sort orders,
// the albums of each album artist, the sort settings, the progress of a scan
// and look-ups of one item by its key. Lives on the event loop; the lists
// are replaced whole by every reload, so a held list stays consistent.
class MediaLibrary : public QObject
{
    Q_OBJECT

public:
    explicit MediaLibrary(const SortSettings &sort, QObject *parent = nullptr);
    ~MediaLibrary() override;

    const QList<Album> &albums() const { return m_snapshot->albums; }
    const QList<Artist> &artists() const { return m_snapshot->artists; }
    const QList<Genre> &genres() const { return m_snapshot->genres; }
    const QList<Track> &tracks() const { return m_snapshot->tracks; }
    const QList<AlbumArtistGroup> &albumArtists() const { return m_snapshot->albumArtists; }
    // The whole state of the last reload, shared.
    std::shared_ptr<const LibrarySnapshot> snapshot() const { return m_snapshot; }

    const SortSettings &sortSettings() const { return m_sort; }
    AlbumSortType albumSortType() const { return m_sort.albumSortType; }
    bool albumSortAscending() const { return m_sort.albumSortAscending; }
    ArtistSortType artistSortType() const { return m_sort.artistSortType; }
    bool artistSortAscending() const { return m_sort.artistSortAscending; }
    GenreSortType genreSortType() const { return m_sort.genreSortType; }
    bool genreSortAscending() const { return m_sort.genreSortAscending; }
    TrackSortType trackSortType() const { return m_sort.trackSortType; }
    bool trackSortAscending() const { return m_sort.trackSortAscending; }

    // Audio files handled in the running scan pass; absent while no count is
    // published.
    std::optional<qint64> done() const { return m_done; }
    // Audio files to handle in the running pass, or the track count.
    qint64 total() const { return m_total; }
    bool refreshing() const { return m_refreshing; }

    // Stores the three progress fields together; does not notify.
    void progress(std::optional<qint64> done, qint64 total, bool refreshing);

    // Albums, then tracks, artists and genres whose names contain the query,
    // ignoring letter case. With a limit each kind stops after limit + 1
    // matches. Reads only the lists of the last reload.
    SearchResults search(const QString &query, std::optional<qsizetype> limit = std::nullopt) const;

    // Nothing before the first reload.
    std::optional<Track> lookupTrack(const TrackLookupKey &key) const;
    // The key's grouping parameters are replaced by the library's own.
    std::optional<Album> lookupAlbum(const AlbumLookupKey &key) const;
    // Letter case is ignored.
    std::optional<Artist> lookupArtist(const ArtistLookupKey &key) const;
    std::optional<Genre> lookupGenre(const GenreLookupKey &key) const;

    virtual const AlbumGroupingParameters &albumGroupingParameters() const = 0;

    // Operations of a library.
    virtual QCoro::Task<> refresh(bool insert = true, bool remove = true) = 0;
    virtual QCoro::Task<> reindex() = 0;
    virtual QCoro::Task<std::optional<Track>> add(QString file, bool insert = true) = 0;
    // Removes the tracks; with deleteFiles their files are moved to the
    // desktop trash first, and only the tracks whose files are gone leave the
    // library. Yields the tracks kept because their files could not be moved.
    virtual QCoro::Task<QList<Track>> remove(QList<Track> tracks, bool deleteFiles = true) = 0;
    virtual QCoro::Task<> addDirectories(QStringList directories) = 0;
    virtual QCoro::Task<> removeDirectories(QStringList directories) = 0;
    virtual QCoro::Task<> setMinimumFileSize(qint64 bytes) = 0;
    virtual QCoro::Task<> setAlbumGroupingParameters(AlbumGroupingParameters parameters) = 0;
    virtual QCoro::Task<> populate(SortChanges changes = {}) = 0;
    virtual QCoro::Task<QList<Track>> tracksFromAlbum(Album album) = 0;
    virtual QCoro::Task<QList<Album>> albumsFromArtist(Artist artist) = 0;
    virtual QCoro::Task<QList<Track>> tracksFromArtist(Artist artist) = 0;
    virtual QCoro::Task<QList<Track>> tracksFromGenre(Genre genre) = 0;
    // A file address of the cover, or nothing.
    virtual QCoro::Task<std::optional<QUrl>> cover(const MediaLibraryItem &item, bool fallback) = 0;
    virtual QCoro::Task<std::optional<QUrl>> coverForUri(QString uri, bool fallback = false) = 0;
    virtual Playlists &playlists() = 0;
    virtual QCoro::Task<> close() = 0;

    // Tells the listeners that the state changed; completes after they ran.
    virtual QCoro::Task<> notify() = 0;

    // The cover file of a track address inside a covers folder.
    static QString trackUriToCoverFile(const QString &folder, const QString &uri);

protected:
    // Installs a reload's result unless a reload that started later has
    // already installed its own. Returns whether it was installed.
    bool installSnapshot(std::shared_ptr<const LibrarySnapshot> snapshot, quint64 generation);
    quint64 nextGeneration() { return ++m_generationsStarted; }
    // Empties the lists (the look-up maps stay as they are).
    void clearLists();
    SortSettings m_sort;

private:
    std::shared_ptr<const LibrarySnapshot> m_snapshot;
    std::optional<qint64> m_done;
    qint64 m_total = 0;
    bool m_refreshing = false;
    quint64 m_generationsStarted = 0;
    quint64 m_generationInstalled = 0;
};

// Builds the snapshot of a reload from its four lists: the album-artist
// groups, the look-up maps and the lower-cased names. Pure; runs on a worker.
LibrarySnapshot buildSnapshot(QList<Album> albums, QList<Artist> artists, QList<Genre> genres, QList<Track> tracks,
                              const AlbumGroupingParameters &grouping, bool albumSortAscending,
                              const std::function<QStringList(const QString &)> &splitAlbumArtist);

} // namespace medialibrary
