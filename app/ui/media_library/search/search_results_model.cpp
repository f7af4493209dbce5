#include "app/ui/media_library/search/search_results_model.h"

#include "app/core/media_library/application_media_library.h"
#include "platform/async.h"

#include <QQmlEngine>

#include <QCoroTimer>

#include <chrono>

namespace {

template<typename T>
QList<T> firstOf(const QList<T> &list, qsizetype count)
{
    return list.size() > count ? list.first(count) : list;
}

QPointer<medialibrary::MediaLibrary> &defaultLibrary()
{
    static QPointer<medialibrary::MediaLibrary> library;
    return library;
}

} // namespace

void SearchResultsModel::setDefaultLibrary(medialibrary::MediaLibrary *library)
{
    defaultLibrary() = library;
}

SearchResultsModel::SearchResultsModel(QObject *parent)
    : QObject(parent)
{
    m_albums.setParent(this);
    m_artists.setParent(this);
    m_genres.setParent(this);
    m_tracks.setParent(this);
}

void SearchResultsModel::setLibrary(medialibrary::MediaLibrary *library)
{
    m_library = library;
    m_search = [this](QString query, std::optional<qsizetype> limit) -> QCoro::Task<medialibrary::SearchResults> {
        // Yields to the event loop first, so that a search started from a
        // binding never runs inside it.
        QPointer<SearchResultsModel> self(this);
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (!self || !self->m_library)
            co_return medialibrary::SearchResults{};
        co_return self->m_library->search(query, limit);
    };
}

bool SearchResultsModel::empty() const
{
    return m_albums.count() == 0 && m_artists.count() == 0 && m_genres.count() == 0 && m_tracks.count() == 0;
}

void SearchResultsModel::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    platform::runDetached(update(query));
}

QCoro::Task<> SearchResultsModel::update(QString query)
{
    if (!m_search && defaultLibrary())
        setLibrary(defaultLibrary());
    else if (!m_search && ApplicationMediaLibrary::isInitialized())
        setLibrary(&ApplicationMediaLibrary::instance());
    if (query != m_query) {
        m_query = query;
        emit queryChanged();
    }
    if (!m_search)
        co_return;
    QPointer<SearchResultsModel> self(this);
    auto search = m_search;
    const std::optional<qsizetype> limit = kLimit;
    medialibrary::SearchResults results = co_await search(query, limit);
    // A newer search has started, or the screen is gone: drop the result.
    if (!self || self->m_query != query)
        co_return;
    self->install(results);
}

void SearchResultsModel::install(const medialibrary::SearchResults &results)
{
    m_albums.setAlbums(firstOf(results.albums, kLimit));
    m_artists.setArtists(firstOf(results.artists, kLimit));
    m_genres.setGenres(firstOf(results.genres, kLimit));
    m_tracks.setTracks(firstOf(results.tracks, kLimit));
    m_more[0] = results.albums.size() > kLimit;
    m_more[1] = results.artists.size() > kLimit;
    m_more[2] = results.genres.size() > kLimit;
    m_more[3] = results.tracks.size() > kLimit;
    emit resultsChanged();
}

QCoro::Task<QAbstractListModel *> SearchResultsModel::showAll(int kind)
{
    if (!m_search)
        co_return nullptr;
    QPointer<SearchResultsModel> self(this);
    auto search = m_search;
    const std::optional<qsizetype> noLimit;
    medialibrary::SearchResults results = co_await search(m_query, noLimit);
    if (!self)
        co_return nullptr;
    switch (kind) {
    case 0:
    case 1:
    case 2: {
        auto *model = new LibraryItemsModel(LibraryItemsModel::Kind(kind));
        if (kind == 0)
            model->setAlbums(results.albums);
        else if (kind == 1)
            model->setArtists(results.artists);
        else
            model->setGenres(results.genres);
        co_return model;
    }
    case 3: {
        auto *model = new TracksModel;
        model->setTracks(results.tracks);
        co_return model;
    }
    default:
        co_return nullptr;
    }
}

void SearchResultsModel::requestShowAll(int kind)
{
    QPointer<SearchResultsModel> self(this);
    auto run = [](QPointer<SearchResultsModel> self, int kind) -> QCoro::Task<> {
        QAbstractListModel *items = co_await self->showAll(kind);
        if (!self) {
            delete items;
            co_return;
        }
        if (items)
            QQmlEngine::setObjectOwnership(items, QQmlEngine::JavaScriptOwnership);
        emit self->showAllReady(kind, items);
    };
    platform::runDetached(run(self, kind));
}
