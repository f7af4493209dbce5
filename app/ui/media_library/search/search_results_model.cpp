/*
 * Runs library searches as coroutines and spreads their results over the list models of the search
 * screen and of the page that lists all matches. A new query goes from setQuery() through update()
 * to the search function, and install() fills the models; a library change enters at update() with
 * the query unchanged. The "show all" path searches again without a limit and hands the items to
 * the router inside a route extra. SearchItemsSource turns such an extra back into a model through
 * modelOf() and from then on refills it by itself.
 */
#include "app/ui/media_library/search/search_results_model.h"

#include "app/core/media_library/application_media_library.h"
#include "app/ui/router/route_extras.h"
#include "app/ui/router/router.h"
#include "platform/async.h"

#include <QQmlEngine>

#include <QCoroTimer>

#include <chrono>

namespace {

// QList::first() needs a count no larger than the list, so a shorter list is returned whole: with
// a count of 20, 21 items give 20 and 7 give 7.
template<typename T>
QList<T> firstOf(const QList<T> &list, qsizetype count)
{
    return list.size() > count ? list.first(count) : list;
}

QPointer<medialibrary::MediaLibrary> &defaultLibrary()
{
    // The QPointer turns null when the library is destroyed, and update() then falls back to the
    // application's library.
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
    // The models are members, not heap objects: they are destroyed before the QObject base and so
    // leave its child list before it would delete its children.
    m_albums.setParent(this);
    m_artists.setParent(this);
    m_genres.setParent(this);
    m_tracks.setParent(this);
}

void SearchResultsModel::setLibrary(medialibrary::MediaLibrary *library)
{
    m_library = library;
    // Without this, changes of the library set before would still rerun the query. Only an
    // ApplicationMediaLibrary is followed; for another library the connection stays cut.
    QObject::disconnect(m_libraryConnection);
    if (auto *application = qobject_cast<ApplicationMediaLibrary *>(library))
        m_libraryConnection = connect(application, &ApplicationMediaLibrary::snapshotGenerationChanged, this,
                                      &SearchResultsModel::libraryChanged);
    m_search = [this](QString query, std::optional<qsizetype> limit) -> QCoro::Task<medialibrary::SearchResults> {
        // Yields to the event loop first, so that a search started from a
        // binding never runs inside it.
        QPointer<SearchResultsModel> self(this);
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        // The library is read after the pause, so one that was replaced or destroyed meanwhile is
        // not searched; with none left the result is empty.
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
    // m_query is set in update(), which runs up to its first suspension before this call returns,
    // so query() already gives the new text then.
    if (query == m_query)
        return;
    platform::runDetached(update(query));
}

QCoro::Task<> SearchResultsModel::update(QString query)
{
    // The library is chosen at the first search that finds no search function. The choice sticks,
    // so a later setDefaultLibrary() does not move this model.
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
    // The query alone cannot tell two searches for the same text apart. If the library changes
    // while search 4 runs, search 5 starts with an equal query; 4 then no longer matches
    // m_searches and is dropped.
    const quint64 serial = ++m_searches;
    // A copy, because setLibrary() or setSearch() may replace m_search while this search is
    // suspended.
    auto search = m_search;
    const std::optional<qsizetype> limit = kLimit;
    medialibrary::SearchResults results = co_await search(query, limit);
    // A newer search has started, or the screen is gone: drop the result.
    if (!self || self->m_query != query || self->m_searches != serial)
        co_return;
    self->install(results);
}

void SearchResultsModel::libraryChanged()
{
    // Nothing is shown for an empty query.
    if (m_query.isEmpty())
        return;
    // Calls update() directly, as setQuery() would ignore an unchanged query.
    platform::runDetached(update(m_query), QStringLiteral("searching the changed library"));
}

void SearchResultsModel::install(const medialibrary::SearchResults &results)
{
    m_albums.setAlbums(firstOf(results.albums, kLimit));
    m_artists.setArtists(firstOf(results.artists, kLimit));
    m_genres.setGenres(firstOf(results.genres, kLimit));
    // The tracks table lists every track the search gave, the one past the
    // limit included.
    m_tracks.setTracks(firstOf(results.tracks, kLimit + 1));
    // Taken from the full results, not from the cut models: 21 albums show 20 and set the flag,
    // exactly 20 leave it false. The models and flags are all set before resultsChanged, so its
    // handlers see one consistent state.
    m_more[0] = results.albums.size() > kLimit;
    m_more[1] = results.artists.size() > kLimit;
    m_more[2] = results.genres.size() > kLimit;
    m_more[3] = results.tracks.size() > kLimit;
    emit resultsChanged();
}

QCoro::Task<SearchResultsModel::Items> SearchResultsModel::allItems(int kind)
{
    if (!m_search)
        co_return Items{};
    auto search = m_search;
    // Query and function are copied up front, and nothing after the co_await touches this object,
    // so it may be gone by then.
    const QString query = m_query;
    const std::optional<qsizetype> noLimit;
    medialibrary::SearchResults results = co_await search(query, noLimit);
    Items items;
    auto keep = [&items](const auto &list) {
        items.reserve(list.size());
        // Each item is copied into its own shared object, since the results end with this
        // coroutine. The decay strips const and reference, so the concrete type is stored.
        for (const auto &item : list)
            items.append(std::make_shared<std::decay_t<decltype(item)>>(item));
    };
    switch (kind) {
    case 0:
        keep(results.albums);
        break;
    case 1:
        keep(results.artists);
        break;
    case 2:
        keep(results.genres);
        break;
    case 3:
        keep(results.tracks);
        break;
    default:
        break;
    }
    co_return items;
}

QCoro::Task<QAbstractListModel *> SearchResultsModel::showAll(int kind)
{
    QPointer<SearchResultsModel> self(this);
    Items items = co_await allItems(kind);
    if (!self)
        co_return nullptr;
    co_return modelOf(items);
}

QAbstractListModel *SearchResultsModel::modelOf(const Items &items)
{
    if (items.isEmpty() || !items.first())
        return nullptr;
    using medialibrary::MediaLibraryItemKind;
    const MediaLibraryItemKind kind = items.first()->kind();
    // The pointer argument only carries the type T and is never dereferenced.
    auto listOf = [&items, kind]<typename T>(T *) {
        QList<T> out;
        out.reserve(items.size());
        for (const auto &item : items) {
            // The kind check is what makes the cast valid. Null items and those of another kind
            // are skipped: album, track, null, album gives two albums.
            if (item && item->kind() == kind)
                out.append(static_cast<const T &>(*item));
        }
        return out;
    };
    switch (kind) {
    case MediaLibraryItemKind::album: {
        auto *model = new LibraryItemsModel(LibraryItemsModel::Kind::Album);
        model->setAlbums(listOf(static_cast<medialibrary::Album *>(nullptr)));
        return model;
    }
    case MediaLibraryItemKind::artist: {
        auto *model = new LibraryItemsModel(LibraryItemsModel::Kind::Artist);
        model->setArtists(listOf(static_cast<medialibrary::Artist *>(nullptr)));
        return model;
    }
    case MediaLibraryItemKind::genre: {
        auto *model = new LibraryItemsModel(LibraryItemsModel::Kind::Genre);
        model->setGenres(listOf(static_cast<medialibrary::Genre *>(nullptr)));
        return model;
    }
    case MediaLibraryItemKind::track: {
        auto *model = new TracksModel;
        model->setTracks(listOf(static_cast<medialibrary::Track *>(nullptr)));
        return model;
    }
    case MediaLibraryItemKind::playlist:
        break;
    }
    return nullptr;
}

void SearchResultsModel::requestShowAll(int kind)
{
    // The model is passed as a parameter, not captured: the lambda ends when requestShowAll()
    // returns, while parameters live on in the coroutine's frame.
    auto run = [](QPointer<SearchResultsModel> self, int kind) -> QCoro::Task<> {
        // Copied before the search suspends, so the page gets the text its items were found with
        // even if the query changes meanwhile.
        const QString query = self->m_query;
        Items items = co_await self->allItems(kind);
        if (!self)
            co_return;
        // The router owns the extra from here on.
        auto *extra = new SearchItemsPathExtra;
        extra->query = query;
        extra->items = items;
        const int count = int(items.size());
        Router::instance().push(QStringLiteral("/media-library/search-items"), extra);
        emit self->showAllPushed(kind, count);
    };
    platform::runDetached(run(QPointer<SearchResultsModel>(this), kind), QStringLiteral("showing all results"));
}

SearchItemsSource::SearchItemsSource(QObject *parent)
    : QObject(parent)
{
}

SearchItemsSource::~SearchItemsSource() = default;

void SearchItemsSource::setExtra(QObject *extra)
{
    if (m_extra == extra)
        return;
    m_extra = extra;
    // The old model lives until this function returns, after changed() has let the views switch to
    // the new one.
    std::unique_ptr<QAbstractListModel> old = std::move(m_items);
    m_kind.reset();
    QObject::disconnect(m_libraryConnection);
    if (auto *search = qobject_cast<SearchItemsPathExtra *>(extra))
        m_items.reset(SearchResultsModel::modelOf(search->items));
    if (m_items) {
        QQmlEngine::setObjectOwnership(m_items.get(), QQmlEngine::CppOwnership);
        // A model exists only if the cast succeeded and the first item is not null, so neither
        // needs a check here.
        m_kind = qobject_cast<SearchItemsPathExtra *>(extra)->items.first()->kind();
        if (ApplicationMediaLibrary::isInitialized())
            m_libraryConnection = connect(&ApplicationMediaLibrary::instance(),
                                          &ApplicationMediaLibrary::snapshotGenerationChanged, this,
                                          &SearchItemsSource::libraryChanged);
    }
    emit changed();
}

void SearchItemsSource::libraryChanged()
{
    auto *search = qobject_cast<SearchItemsPathExtra *>(m_extra.data());
    if (!search || !m_items || !m_kind || !ApplicationMediaLibrary::isInitialized())
        return;
    // The model stays (the page keeps its place); its rows are replaced.
    const medialibrary::SearchResults results = ApplicationMediaLibrary::instance().search(search->query);
    using medialibrary::MediaLibraryItemKind;
    // The stored kind decides, as albums, artists and genres share one model class. No matches
    // leave an empty model rather than null, so a later change can fill it again.
    switch (*m_kind) {
    case MediaLibraryItemKind::album:
        if (auto *model = qobject_cast<LibraryItemsModel *>(m_items.get()))
            model->setAlbums(results.albums);
        break;
    case MediaLibraryItemKind::artist:
        if (auto *model = qobject_cast<LibraryItemsModel *>(m_items.get()))
            model->setArtists(results.artists);
        break;
    case MediaLibraryItemKind::genre:
        if (auto *model = qobject_cast<LibraryItemsModel *>(m_items.get()))
            model->setGenres(results.genres);
        break;
    case MediaLibraryItemKind::track:
        if (auto *model = qobject_cast<TracksModel *>(m_items.get()))
            model->setTracks(results.tracks);
        break;
    case MediaLibraryItemKind::playlist:
        break;
    }
}

QString SearchItemsSource::query() const
{
    auto *search = qobject_cast<SearchItemsPathExtra *>(m_extra.data());
    return search ? search->query : QString();
}
