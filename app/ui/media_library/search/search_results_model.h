#pragma once

#include "app/ui/media_library/search/library_items_model.h"
#include "app/ui/media_library/tracks/tracks_model.h"
#include "medialibrary/library/media_library.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

// The results of the search screen: the first 20 albums, artists and genres
// and the first 21 tracks in four list models, and for each kind whether
// more than 20 exist (the library answers up to 21 per kind; the 21st album,
// artist or genre only tells that a "show all" is due, the 21st track is
// listed too). Only the
// search for the current query updates the models; a slower, older one is
// dropped when it completes. Results are replaced whole in one step. The
// application's library is followed: every change of its lists (a scan, a
// tag save, a removal) runs the current query again, so the results show
// what the library holds now.
class SearchResultsModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged FINAL)
    Q_PROPERTY(LibraryItemsModel *albums READ albums CONSTANT FINAL)
    Q_PROPERTY(LibraryItemsModel *artists READ artists CONSTANT FINAL)
    Q_PROPERTY(LibraryItemsModel *genres READ genres CONSTANT FINAL)
    Q_PROPERTY(TracksModel *tracks READ tracks CONSTANT FINAL)
    Q_PROPERTY(bool hasMoreAlbums READ hasMoreAlbums NOTIFY resultsChanged FINAL)
    Q_PROPERTY(bool hasMoreArtists READ hasMoreArtists NOTIFY resultsChanged FINAL)
    Q_PROPERTY(bool hasMoreGenres READ hasMoreGenres NOTIFY resultsChanged FINAL)
    Q_PROPERTY(bool hasMoreTracks READ hasMoreTracks NOTIFY resultsChanged FINAL)
    Q_PROPERTY(bool empty READ empty NOTIFY resultsChanged FINAL)

public:
    // Matches shown per kind.
    static constexpr qsizetype kLimit = 20;

    using Search = std::function<QCoro::Task<medialibrary::SearchResults>(QString query,
                                                                          std::optional<qsizetype> limit)>;

    explicit SearchResultsModel(QObject *parent = nullptr);

    // Searches this library (on the event loop) from now on; the
    // application's library is searched again whenever its lists change.
    void setLibrary(medialibrary::MediaLibrary *library);
    // The library searched by models given none; the application's library
    // when unset.
    static void setDefaultLibrary(medialibrary::MediaLibrary *library);
    // Searches through this function from now on (tests, benchmarks).
    void setSearch(Search search) { m_search = std::move(search); }

    const QString &query() const { return m_query; }
    // Starts a search when the query differs from the current one.
    void setQuery(const QString &query);
    // Runs the search for the query and installs its result unless the query
    // has changed meanwhile.
    QCoro::Task<> update(QString query);

    LibraryItemsModel *albums() { return &m_albums; }
    LibraryItemsModel *artists() { return &m_artists; }
    LibraryItemsModel *genres() { return &m_genres; }
    TracksModel *tracks() { return &m_tracks; }
    bool hasMoreAlbums() const { return m_more[0]; }
    bool hasMoreArtists() const { return m_more[1]; }
    bool hasMoreGenres() const { return m_more[2]; }
    bool hasMoreTracks() const { return m_more[3]; }
    bool empty() const;

    using Items = QList<std::shared_ptr<const medialibrary::MediaLibraryItem>>;

    // Every match of one kind for the current query (no limit), in order.
    // Kinds: 0 albums, 1 artists, 2 genres, 3 tracks.
    QCoro::Task<Items> allItems(int kind);
    // The same as a new list model owned by the caller.
    QCoro::Task<QAbstractListModel *> showAll(int kind);
    // A list model of items of one kind, by the first item: albums, artists
    // or genres as tiles, tracks for the tracks table; none for no items or
    // a kind the items page does not show. Owned by the caller.
    static QAbstractListModel *modelOf(const Items &items);
    // Show all: runs the search without a limit and pushes
    // "/media-library/search-items" with the query and the items of that kind.
    Q_INVOKABLE void requestShowAll(int kind);


signals:
    void queryChanged();
    void resultsChanged();
    // requestShowAll() has pushed the items page with that many items.
    void showAllPushed(int kind, int count);

private:
    void install(const medialibrary::SearchResults &results);
    // The library's lists changed: the current query runs again.
    void libraryChanged();

    QPointer<medialibrary::MediaLibrary> m_library;
    QMetaObject::Connection m_libraryConnection;
    Search m_search;
    QString m_query;
    // Counts the searches started: only the latest installs its result.
    quint64 m_searches = 0;
    LibraryItemsModel m_albums{LibraryItemsModel::Kind::Album};
    LibraryItemsModel m_artists{LibraryItemsModel::Kind::Artist};
    LibraryItemsModel m_genres{LibraryItemsModel::Kind::Genre};
    TracksModel m_tracks;
    bool m_more[4] = {false, false, false, false};
};

class SearchItemsPathExtra;

// The items of the items page's route extra as a list model: `items` is a
// LibraryItemsModel (albums, artists, genres) or a TracksModel, or null for
// no extra or no items. Owns the model it shows. While the page is shown,
// every change of the application library's lists searches the query again
// without a limit and refills the model with the matches of its kind.
class SearchItemsSource : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *extra READ extra WRITE setExtra NOTIFY changed FINAL)
    Q_PROPERTY(QString query READ query NOTIFY changed FINAL)
    Q_PROPERTY(QAbstractListModel *items READ items NOTIFY changed FINAL)

public:
    explicit SearchItemsSource(QObject *parent = nullptr);
    ~SearchItemsSource() override;

    QObject *extra() const { return m_extra; }
    void setExtra(QObject *extra);
    QString query() const;
    QAbstractListModel *items() const { return m_items.get(); }

signals:
    void changed();

private:
    void libraryChanged();

    QPointer<QObject> m_extra;
    std::unique_ptr<QAbstractListModel> m_items;
    // The kind of the items shown, while there are some.
    std::optional<medialibrary::MediaLibraryItemKind> m_kind;
    QMetaObject::Connection m_libraryConnection;
};
