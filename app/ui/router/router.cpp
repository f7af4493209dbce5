/*
 * Keeps the stack of visited locations and turns it into the page lists that the views show. A
 * location goes through match, which parses it, redirects "/" and makes a RoutePage, then through
 * guardsAllow when pages would leave, and only then is m_stack changed and rebuild called. A guard
 * that objects stores the whole attempt as a closure, and leave() runs it again from the start.
 * Whatever changes m_stack must call rebuild afterwards, since the page lists, changed() and
 * finished() all come from there.
 */
#include "app/ui/router/router.h"

#include <QDebug>
#include <QLoggingCategory>
#include <QQmlEngine>

Q_LOGGING_CATEGORY(lcRouter, "sonarell.router")

struct Router::Route
{
    QString path;
    Navigator navigator;
    bool sharedAxis;
    QString view;
    QString title;
    // The class an extra must be for the page to have its data; empty: none.
    const char *extraType;
    // A query parameter the page cannot do without; empty: none.
    QString requiredQuery;
};

namespace {

using Navigator = Router::Navigator;

const QString kNotFoundView = QStringLiteral("NotFoundPage");

} // namespace

// The route table: each location with the navigator that shows it, its
// transition, the view of its page, its title, the class of its extra and the
// query parameter it needs. Every location has a page of its own.
const QList<Router::Route> &Router::routeTable()
{
    // Built once and const, so the Route pointers kept in stack entries stay valid.
    static const QList<Router::Route> table = {
        {QStringLiteral("/media-library/albums"), Navigator::Library, true, QStringLiteral("AlbumsScreen"), QStringLiteral("Albums"), nullptr, {}},
        {QStringLiteral("/media-library/tracks"), Navigator::Library, true, QStringLiteral("TracksScreen"), QStringLiteral("Tracks"), nullptr, {}},
        {QStringLiteral("/media-library/artists"), Navigator::Library, true, QStringLiteral("ArtistsScreen"), QStringLiteral("Artists"), nullptr, {}},
        {QStringLiteral("/media-library/genres"), Navigator::Library, true, QStringLiteral("GenresScreen"), QStringLiteral("Genres"), nullptr, {}},
        {QStringLiteral("/media-library/folders"), Navigator::Library, true, QStringLiteral("FoldersScreen"), QStringLiteral("Folders"), nullptr, {}},
        {QStringLiteral("/media-library/playlists"), Navigator::Library, true, QStringLiteral("PlaylistsScreen"), QStringLiteral("Playlists"), nullptr, {}},
        {QStringLiteral("/media-library/search"), Navigator::Library, true, QStringLiteral("SearchScreen"), QStringLiteral("Search"), nullptr, {}},
        {QStringLiteral("/media-library/search-items"), Navigator::Home, false, QStringLiteral("SearchItemsScreen"), QStringLiteral("Search results"), "SearchItemsPathExtra", {}},
        {QStringLiteral("/media-library/album"), Navigator::Home, false, QStringLiteral("AlbumScreen"), QStringLiteral("Album"), "AlbumPathExtra", {}},
        {QStringLiteral("/media-library/artist"), Navigator::Home, false, QStringLiteral("ArtistScreen"), QStringLiteral("Artist"), "ArtistPathExtra", {}},
        {QStringLiteral("/media-library/genre"), Navigator::Home, false, QStringLiteral("GenreScreen"), QStringLiteral("Genre"), "GenrePathExtra", {}},
        {QStringLiteral("/media-library/playlist"), Navigator::Home, false, QStringLiteral("PlaylistScreen"), QStringLiteral("Playlist"), "PlaylistPathExtra", {}},
        {QStringLiteral("/inaccessible-directories"), Navigator::Root, false, QStringLiteral("InaccessibleDirectoriesScreen"), QStringLiteral("Missing folders"), "InaccessibleDirectoriesPathExtra", {}},
        {QStringLiteral("/settings"), Navigator::Root, false, QStringLiteral("SettingsScreen"), QStringLiteral("Settings"), nullptr, {}},
        {QStringLiteral("/about"), Navigator::Root, false, QStringLiteral("AboutScreen"), QStringLiteral("About"), nullptr, {}},
        {QStringLiteral("/now-playing"), Navigator::Root, true, QStringLiteral("NowPlayingScreen"), QStringLiteral("Now playing"), nullptr, {}},
        {QStringLiteral("/file-info"), Navigator::Root, false, QStringLiteral("FileInfoScreen"), QStringLiteral("File information"), nullptr, QStringLiteral("resource")},
        {QStringLiteral("/tag-editor"), Navigator::Root, false, QStringLiteral("TagEditorScreen"), QStringLiteral("Tag editor"), nullptr, QStringLiteral("resource")},
        {QStringLiteral("/now-playing-lyrics"), Navigator::Root, false, QStringLiteral("NowPlayingLyricsScreen"), QStringLiteral("Lyrics"), nullptr, {}},
        {QStringLiteral("/directory-picker"), Navigator::Root, false, QStringLiteral("DirectoryPickerScreen"), QStringLiteral("Choose a folder"), nullptr, {}},
    };
    return table;
}

RoutePage::RoutePage(RouteSnapshot snapshot, QString key, QString view, QString title, bool sharedAxis,
                     QObject *parent)
    : QObject(parent)
    , m_snapshot(std::move(snapshot))
    , m_key(std::move(key))
    , m_view(std::move(view))
    , m_title(std::move(title))
    , m_sharedAxis(sharedAxis)
{
    // Pages have no parent and reach QML, for instance as the return value of pushPage. Without
    // this the QML engine could take them over and garbage-collect them while the router's shared
    // pointers still hold them.
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
}

RoutePopGuard *RoutePage::popGuard() const
{
    return m_guard;
}

RoutePopGuard::RoutePopGuard(QObject *parent)
    : QObject(parent)
{
}

RoutePopGuard::~RoutePopGuard()
{
    // The page may have been given another guard since; that one must stay attached.
    if (m_page && m_page->m_guard == this)
        m_page->m_guard = nullptr;
}

void RoutePopGuard::setPage(RoutePage *page)
{
    if (m_page == page)
        return;
    // The same check as in the destructor: the last guard set on a page wins, and an earlier one
    // must not detach it.
    if (m_page && m_page->m_guard == this)
        m_page->m_guard = nullptr;
    m_page = page;
    if (m_page)
        m_page->m_guard = this;
    // A held attempt concerned the old page, so it is forgotten without being run.
    m_retry = {};
    m_again = false;
    setPending(false);
    emit pageChanged();
}

void RoutePopGuard::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    // Only the flag changes: an attempt already held stays held until leave() or stay(), while
    // later attempts pass a disabled guard.
    m_enabled = enabled;
    emit enabledChanged();
}

void RoutePopGuard::setPending(bool pending)
{
    if (m_pending == pending)
        return;
    m_pending = pending;
    emit pendingChanged();
}

void RoutePopGuard::hold(std::function<void()> retry)
{
    // The newest attempt replaces the held one. After a held pop and then a held go, leave()
    // carries out the go alone.
    m_retry = std::move(retry);
    if (m_pending) {
        m_again = true;
        return;
    }
    // Pending is set before the signal because a view may answer inside its handler. Set
    // afterwards, it would stay true with nothing left to answer.
    setPending(true);
    emit requested();
}

void RoutePopGuard::leave()
{
    const QPointer<RoutePage> page = m_page;
    if (!page)
        return;
    // The attempt is taken out and the state cleared before it runs, because running it re-enters
    // the router and may take the page, and the view with this guard, away.
    std::function<void()> retry = std::exchange(m_retry, {});
    m_again = false;
    setPending(false);
    // The user let it go: from now on it leaves without asking, also when
    // the attempt still waits on the guard of a page under it.
    page->m_released = true;
    // With guarded pages B and C on top of A, go() is first held by C. C's leave() repeats the
    // go(), which now passes C and is held by B; only B's leave() lets it replace the stack.
    if (retry)
        retry();
    else
        Router::instance().removePage(page);
}

void RoutePopGuard::stay()
{
    if (std::exchange(m_again, false)) {
        // The answer was for an earlier attempt: the user went on trying to
        // leave (a back pressed again just after answering), so the latest
        // attempt stays held and is asked for.
        emit requested();
        return;
    }
    m_retry = {};
    setPending(false);
}

void RoutePage::close(const QVariant &result)
{
    // The result is stored first because removePage calls rebuild, which sends it with finished()
    // before returning. If nothing was removed, it is cleared again so that a later removal does
    // not report it.
    m_result = result;
    m_released = true;
    if (!Router::instance().removePage(this))
        m_result = QVariant();
}

QVariantMap RoutePage::query() const
{
    QVariantMap map;
    for (auto it = m_snapshot.queryParameters.cbegin(); it != m_snapshot.queryParameters.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

Router::Router(QObject *parent)
    : QObject(parent)
{
    // The shells are frames and not visited locations. They are not put in m_stack, so they are
    // not counted by canPop and rebuild does not send them finished().
    m_homeShell.reset(new RoutePage({}, homeShellKey, QStringLiteral("HomeShell"), {}, false));
    m_libraryShell.reset(new RoutePage({}, libraryShellKey, QStringLiteral("LibraryShell"), {}, false));
}

Router::~Router() = default;

Router &Router::instance()
{
    static Router *router = new Router(nullptr); // lives until the process ends
    return *router;
}

Router *Router::create(QQmlEngine *, QJSEngine *)
{
    Router *router = &instance();
    // The router outlives any engine, so an engine being destroyed must not delete it.
    QQmlEngine::setObjectOwnership(router, QQmlEngine::CppOwnership);
    return router;
}

void Router::setTabSettingsProvider(std::function<TabSettings()> provider)
{
    m_tabSettings = std::move(provider);
}

QString Router::resolveTab(const TabSettings &settings)
{
    // The stored name must also be a known tab, since it becomes part of a path that has to be in
    // the route table.
    if (tabs.contains(settings.stored) && settings.visible.contains(settings.stored))
        return settings.stored;
    // The order comes from tabs and not from the settings: with "genres" and "tracks" visible and
    // "folders" stored, the answer is "tracks".
    for (const QString &tab : tabs) {
        if (settings.visible.contains(tab))
            return tab;
    }
    return tabs.first();
}

QString Router::redirect(const QString &path) const
{
    if (path == QStringLiteral("/")) {
        const TabSettings settings = m_tabSettings ? m_tabSettings() : TabSettings{tabs.first(), tabs};
        return QStringLiteral("/media-library/") + resolveTab(settings);
    }
    return path;
}

// Makes a page for a location without touching the stack, so callers can still give up. It returns
// nothing only when a known route lacks its extra or its query parameter. An unknown location
// still gives an entry, with a null route and the not-found view.
std::optional<Router::Entry> Router::match(const QString &location, QSharedPointer<QObject> extra, bool &refused)
{
    refused = false;
    RouteSnapshot snapshot = RouteSnapshot::parse(location.trimmed());
    // "/settings/" becomes "/settings", while the size test keeps "/" whole for the redirect
    // below.
    if (snapshot.path.size() > 1 && snapshot.path.endsWith(u'/'))
        snapshot.path.chop(1);
    // The snapshot keeps the redirected path, so the location reported for "/" is that of the tab,
    // for example "/media-library/albums".
    snapshot.path = redirect(snapshot.path);
    snapshot.extra = std::move(extra);

    const Route *route = nullptr;
    for (const Route &candidate : routeTable()) {
        if (candidate.path == snapshot.path) {
            route = &candidate;
            break;
        }
    }
    if (!route) {
        qCWarning(lcRouter).noquote() << "No page for" << location;
        // A relative or empty text ends here too, since parse leaves its path empty and no route
        // matches that.
        Entry entry;
        entry.page.reset(new RoutePage(snapshot, QStringLiteral("page-%1").arg(++m_serial),
                                       kNotFoundView, QStringLiteral("Page not found"), false));
        return entry;
    }
    // inherits compares class names along the base classes, so a subclass passes. An extra of
    // another class is refused just like a missing one.
    if (route->extraType && !(snapshot.extra && snapshot.extra->inherits(route->extraType))) {
        qCWarning(lcRouter).noquote() << "Refused" << location << "without its" << route->extraType;
        refused = true;
        return std::nullopt;
    }
    // A parameter that is present but empty counts as missing.
    if (!route->requiredQuery.isEmpty() && snapshot.queryParameters.value(route->requiredQuery).isEmpty()) {
        qCWarning(lcRouter).noquote() << "Refused" << location << "without its" << route->requiredQuery;
        refused = true;
        return std::nullopt;
    }

    QString key;
    // A tab's key is its path alone, so every visit shares one view whatever its query. Search
    // adds the query to keep one view per search. Other pages take a fresh number, so two visits
    // to the same album are two views.
    if (route->navigator == Navigator::Library)
        key = route->path == QStringLiteral("/media-library/search") ? snapshot.location() : route->path;
    else
        key = QStringLiteral("page-%1").arg(++m_serial);
    Entry entry;
    entry.route = route;
    entry.page.reset(new RoutePage(snapshot, key, route->view, route->title, route->sharedAxis));
    return entry;
}

Router::Navigator Router::navigatorOf(const Entry &entry)
{
    // Not-found pages have no route and cover the whole window.
    return entry.route ? entry.route->navigator : Navigator::Root;
}

bool Router::go(const QString &location)
{
    return goWithExtra(location, nullptr);
}

bool Router::goWithExtra(const QString &location, QObject *extra)
{
    return go(location, routeextras::adopt(extra));
}

bool Router::go(const QString &location, QSharedPointer<QObject> extra)
{
    bool refused = false;
    // Matching comes before the guards, so a location that would be refused does not make a
    // guarded page ask the user for nothing.
    std::optional<Entry> entry = match(location, extra, refused);
    if (!entry)
        return false;
    // Keeping 0 entries asks about the whole stack. The closure holds the shared extra, which
    // keeps it alive while the attempt waits.
    if (!guardsAllow(0, [this, location, extra] { go(location, extra); }))
        return false;
    m_stack = {*entry};
    rebuild();
    return true;
}

bool Router::push(const QString &location, QObject *extra)
{
    return push(location, routeextras::adopt(extra));
}

bool Router::push(const QString &location, QSharedPointer<QObject> extra)
{
    return push(location, std::move(extra), nullptr);
}

RoutePage *Router::pushPage(const QString &location, QObject *extra)
{
    if (!push(location, routeextras::adopt(extra)))
        return nullptr;
    // A push held by a guard also answers null. If the guard later lets it through, the page
    // appears on the stack without this caller getting it.
    return m_stack.isEmpty() ? nullptr : m_stack.last().page.data();
}

bool Router::push(const QString &location, QSharedPointer<QObject> extra, QObject *source)
{
    bool refused = false;
    std::optional<Entry> entry = match(location, extra, refused);
    if (!entry)
        return false;
    entry->page->m_source = source;
    if (m_stack.isEmpty()) {
        m_stack = {*entry};
    } else {
        // A page pushed under a page that would cover it would stay unseen:
        // what covers its navigator goes first.
        // The root navigator covers the home one, which covers the library's.
        const auto level = [](Navigator navigator) {
            // A higher number covers a lower one, so the loop below can compare navigators as
            // numbers.
            return navigator == Navigator::Root ? 2 : navigator == Navigator::Home ? 1 : 0;
        };
        const int target = level(navigatorOf(*entry));
        qsizetype keep = m_stack.size();
        // With albums (0), album (1) and settings (2) on the stack, pushing an artist (1) drops
        // settings, so keep goes from 3 to 2. Pushing tracks (0) drops album as well. The bottom
        // entry stays whatever its level.
        while (keep > 1 && level(navigatorOf(m_stack.at(keep - 1))) > target)
            --keep;
        // The attempt may wait on a guard for long, and the tile can be destroyed meanwhile. It
        // then reads as null and the push goes on without a source.
        const QPointer<QObject> from(source);
        if (keep < m_stack.size()
            && !guardsAllow(keep, [this, location, extra, from] { push(location, extra, from.data()); }))
            return false;
        m_stack.resize(keep);
        m_stack.append(*entry);
    }
    rebuild();
    return true;
}

void Router::setPopInterceptor(std::function<bool()> interceptor)
{
    m_popInterceptor = std::move(interceptor);
}

bool Router::pop()
{
    // An open dialog is the top-most route: it closes first.
    if (m_popInterceptor && m_popInterceptor())
        return true;
    return popTop();
}

bool Router::popTop()
{
    if (!canPop())
        return false;
    // The retry names this page instead of popping again, because another page may be on top by
    // the time the guard answers. If the page is gone by then, removePage gets null and does
    // nothing.
    const QPointer<RoutePage> page = m_stack.last().page.data();
    if (!guardsAllow(m_stack.size() - 1, [this, page] { removePage(page); }))
        return false;
    m_stack.removeLast();
    rebuild();
    return true;
}

bool Router::removeWithExtra(QObject *extra)
{
    if (!extra)
        return false;
    const qsizetype before = m_stack.size();
    // Guards are not asked here, and several entries may go at once when they share the extra.
    m_stack.removeIf([extra](const Entry &entry) { return entry.page->extra() == extra; });
    if (m_stack.size() == before)
        return false;
    if (m_stack.isEmpty()) {
        bool refused = false;
        // "/" resolves to one of the tabs, and each tab has a route that needs neither extra nor
        // parameter, so match returns an entry here.
        m_stack = {*match(QStringLiteral("/"), {}, refused)};
    }
    rebuild();
    return true;
}

bool Router::removePage(RoutePage *page)
{
    // The last page stays, so that the window is not left with an empty stack.
    if (!page || m_stack.size() < 2)
        return false;
    for (qsizetype i = m_stack.size() - 1; i >= 0; --i) {
        if (m_stack.at(i).page.data() == page) {
            m_stack.removeAt(i);
            rebuild();
            return true;
        }
    }
    return false;
}

bool Router::guardsAllow(qsizetype keep, std::function<void()> retry)
{
    // Goes from the top down and stops at the first guard that objects, so the user is asked about
    // one page at a time, the visible one first. Pages without a guard, with a disabled one or
    // already released are passed over.
    for (qsizetype i = m_stack.size() - 1; i >= keep; --i) {
        RoutePage *page = m_stack.at(i).page.data();
        RoutePopGuard *guard = page->m_guard;
        if (!guard || !guard->enabled() || page->m_released)
            continue;
        // Moving retry inside the loop is fine because the function returns right after.
        if (retry)
            guard->hold(std::move(retry));
        return false;
    }
    return true;
}

bool Router::canPop() const
{
    return m_stack.size() > 1;
}

QString Router::location() const
{
    return m_stack.isEmpty() ? QString() : m_stack.last().page->location();
}

RouteSnapshot Router::snapshot() const
{
    return m_stack.isEmpty() ? RouteSnapshot{} : m_stack.last().page->snapshot();
}

Router::Navigator Router::navigator() const
{
    return m_stack.isEmpty() ? Navigator::Root : navigatorOf(m_stack.last());
}

QList<RouteSnapshot> Router::stack() const
{
    QList<RouteSnapshot> list;
    for (const Entry &entry : m_stack)
        list << entry.page->snapshot();
    return list;
}

QList<QObject *> Router::rootPages() const
{
    return m_rootPages;
}

QList<QObject *> Router::homePages() const
{
    return m_homePages;
}

static QVariantList toVariantList(const QList<QObject *> &pages)
{
    QVariantList list;
    for (QObject *page : pages)
        list << QVariant::fromValue(page);
    return list;
}

QVariantList Router::rootPagesList() const
{
    return toVariantList(m_rootPages);
}

QVariantList Router::homePagesList() const
{
    return toVariantList(m_homePages);
}

RoutePage *Router::libraryPage() const
{
    return m_libraryPage;
}

Router::Entry Router::tabEntry(const QString &tab)
{
    bool refused = false;
    return *match(QStringLiteral("/media-library/") + tab, {}, refused);
}

void Router::rebuild()
{
    QList<QObject *> root;
    // The library shell is the base of the home list even when no library page is on the stack.
    QList<QObject *> home{m_libraryShell.data()};
    RoutePage *library = nullptr;
    bool homeShown = false;
    for (const Entry &entry : std::as_const(m_stack)) {
        switch (navigatorOf(entry)) {
        case Navigator::Root:
            root << entry.page.data();
            break;
        case Navigator::Home:
            home << entry.page.data();
            homeShown = true;
            break;
        case Navigator::Library:
            // A later library entry replaces an earlier one, so the topmost tab is shown.
            library = entry.page.data();
            homeShown = true;
            break;
        }
        // The home shell enters the root list once, at the place of the first home or library
        // entry. Albums then settings gives shell, settings; settings then album gives settings,
        // shell, which puts the shell on top.
        if (homeShown && !root.contains(m_homeShell.data()))
            root << m_homeShell.data();
    }
    if (!library) {
        // The library frame is not on screen; keep a tab ready for when it is.
        const QString tab = redirect(QStringLiteral("/")).section(u'/', -1);
        // The last path segment is the tab name, "tracks" for "/media-library/tracks". The page is
        // reused while the tab is the same, so rebuilds do not replace the view, and made anew
        // once the settings lead elsewhere.
        if (!m_defaultTab || m_defaultTab->path().section(u'/', -1) != tab)
            m_defaultTab = tabEntry(tab).page;
        library = m_defaultTab.data();
    }
    // These lists hold raw pointers; the pages are kept alive by m_stack, the two shells and
    // m_defaultTab.
    m_rootPages = root;
    m_homePages = home;
    m_libraryPage = library;
    // The pages that left are told so once the views follow the new stack.
    QList<QSharedPointer<RoutePage>> shown;
    for (const Entry &entry : std::as_const(m_stack))
        shown << entry.page;
    // Holding the departed pages here keeps them alive until their finished() is sent, as the
    // stack and m_shown have let go of them.
    QList<QSharedPointer<RoutePage>> gone;
    for (const auto &page : std::as_const(m_shown)) {
        if (!shown.contains(page))
            gone << page;
    }
    // Updated before any signal, because a handler may navigate and run rebuild again. That inner
    // run must compare with the current stack, or it would report the same pages as gone twice.
    m_shown = shown;
    emit changed();
    // Pages not taken off by close() carry an invalid QVariant, which tells listeners that there
    // is no result.
    for (const auto &page : std::as_const(gone))
        emit page->finished(std::exchange(page->m_result, QVariant()));
}
