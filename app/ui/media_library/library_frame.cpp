/*
 * Mirrors the router's location into the library's tab state and offers the navigation, texts and
 * settings access that QML binds to. Control runs in a circle: selectTab() and search() only push
 * a location, and the router's change signal then updates the path and has the tab stored. The tab
 * list comes from the configuration and falls back to the router's own list. The search view is
 * held weakly, so that a back request can close it while it still exists.
 */
#include "app/ui/media_library/library_frame.h"

#include "app/core/configuration/configuration.h"
#include "app/core/media_library/application_media_library.h"
#include "app/localization/localization.h"
#include "app/state/selection.h"
#include "app/ui/router/router.h"
#include "app/ui/sonarell/app_view.h"
#include "app/utils/library_chrome/track_menu_providers.h"
#include "platform/async.h"

#include <QQmlEngine>
#include <QUrl>
#include <QVariantMap>

LibraryFrame::LibraryFrame(QObject *parent)
    : QObject(parent)
{
    // The handler below sees later changes only, so the starting location has to be read here.
    m_path = lastSegment(Router::instance().location());
    connect(&Router::instance(), &Router::changed, this, [this] {
        // The whole location is kept besides its last segment, because a page elsewhere may end in
        // a tab's name without being that tab.
        const QString location = Router::instance().location();
        const QString next = lastSegment(location);
        // Going from one search text to another changes the query only; the segment stays "search"
        // and nothing is emitted.
        if (next != m_path) {
            m_path = next;
            emit pathChanged();
        }
        // Whichever way a tab was reached (its button, the mouse's back
        // button, a shortcut), it is the one reopened at the next start.
        if (Router::tabs.contains(next) && location.section(QLatin1Char('?'), 0, 0) == QStringLiteral("/media-library/") + next)
            storeTab(next);
    });
}

LibraryFrame &LibraryFrame::instance()
{
    static LibraryFrame *frame = new LibraryFrame(nullptr);
    return *frame;
}

LibraryFrame *LibraryFrame::create(QQmlEngine *, QJSEngine *)
{
    LibraryFrame *frame = &instance();
    // The engine would otherwise own the object create() returns and delete it, while instance()
    // keeps handing out the same pointer.
    QQmlEngine::setObjectOwnership(frame, QQmlEngine::CppOwnership);
    static bool presenting = false;
    if (!presenting) {
        presenting = true;
        // The menus' messages are the window's message dialog.
        TrackMenus::setMessagePresenter([](QString title, QString text) -> QCoro::Task<> {
            QString button = Localization::instance().OK;
            co_await AppView::instance().showMessage(std::move(title), std::move(text), std::move(button));
        });
    }
    // A flag of its own, set only once the library exists: a create() call that comes too early
    // leaves the hook for a later one.
    static bool attached = false;
    if (!attached && ApplicationMediaLibrary::isInitialized()) {
        attached = true;
        TrackMenus::pruneSelectionOnChange(ApplicationMediaLibrary::instance(), Selection::instance());
    }
    return frame;
}

QStringList LibraryFrame::visibleTabPaths(const MediaLibraryTabs &tabs)
{
    QStringList paths;
    for (MediaLibraryTab tab : tabs) {
        // An index outside the router's list yields an empty string and is skipped; of duplicates
        // the first keeps its place.
        const QString path = Router::tabs.value(int(tab));
        if (!path.isEmpty() && !paths.contains(path))
            paths << path;
    }
    return paths.isEmpty() ? Router::tabs : paths;
}

QString LibraryFrame::labelKey(const QString &path)
{
    return path.toUpper();
}

QString LibraryFrame::lastSegment(const QString &location)
{
    // The query goes first, since a slash inside it would be taken for the last separator.
    // "/media-library/albums?x=a/b" gives "albums", not "b".
    const QString path = location.section(QLatin1Char('?'), 0, 0);
    return path.section(QLatin1Char('/'), -1);
}

QString LibraryFrame::searchLocation(const QString &text)
{
    // Every character that could end or split the value is encoded.
    return QStringLiteral("/media-library/search?query=") + QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString LibraryFrame::progressText(const QVariant &done, qint64 total)
{
    const Localization &texts = Localization::instance();
    if (!done.isValid() || done.isNull())
        return texts.DISCOVERING_FILES;
    return StringExtensions::fillPlaceholders(texts.ADDED_M_OF_N_FILES,
                            {{QStringLiteral("M"), QString::number(done.toLongLong())},
                             {QStringLiteral("N"), QString::number(total == 0 ? 1 : total)}});
}

QVariant LibraryFrame::progressValue(const QVariant &done, qint64 total)
{
    if (!done.isValid() || done.isNull())
        return {};
    // 30 of 120 gives 0.25. With nothing found yet, 0 of 0 becomes 0 / 1 = 0 instead of
    // not-a-number.
    return double(done.toLongLong()) / double(total == 0 ? 1 : total);
}

QVariantList LibraryFrame::tabs() const
{
    const QStringList paths = visibleTabPaths(Configuration::hasInstance()
                                                  ? Configuration::instance().mediaLibraryVisibleTabs()
                                                  : MediaLibraryTabs{});
    QVariantList result;
    for (const QString &path : paths)
        result << QVariantMap{{QStringLiteral("path"), path}, {QStringLiteral("label"), labelKey(path)}};
    return result;
}

QObject *LibraryFrame::library() const
{
    return ApplicationMediaLibrary::isInitialized() ? &ApplicationMediaLibrary::instance() : nullptr;
}

QString LibraryFrame::path() const
{
    return m_path;
}

bool LibraryFrame::selectTab(const QString &path)
{
    // Compared with the live location, not with m_path. On an album page the last segment is
    // "album", so the "albums" tab can still be tapped.
    if (path == lastSegment(Router::instance().location()) || !Router::tabs.contains(path))
        return false;
    // The router's change stores the tab.
    Router::instance().push(QStringLiteral("/media-library/") + path);
    return true;
}

void LibraryFrame::storeTab(const QString &path)
{
    if (!Configuration::hasInstance() || path == m_storedTab)
        return;
    // The first tab after a start is usually the one just reopened from the settings; it is noted
    // without writing the same value back.
    if (m_storedTab.isEmpty() && Configuration::instance().mediaLibraryPath() == path) {
        m_storedTab = path;
        return;
    }
    // Noted before the detached write ends, so further router changes on the same tab start no
    // second write.
    m_storedTab = path;
    ConfigurationChanges changes;
    changes.mediaLibraryPath = path;
    platform::runDetached(Configuration::instance().set(std::move(changes)), QStringLiteral("LibraryFrame: storing the tab"));
}

void LibraryFrame::search(const QString &text)
{
    Router::instance().push(searchLocation(text));
}

void LibraryFrame::reloadTabs()
{
    emit tabsChanged();
    emit libraryChanged();
}

void LibraryFrame::focusSearch()
{
    emit focusSearchRequested();
}

void LibraryFrame::holdSearchView(QObject *view)
{
    m_searchView = view;
}

void LibraryFrame::releaseSearchView(QObject *view)
{
    // When a later bar has already taken the place, the earlier one's release must not clear it.
    if (m_searchView == view)
        m_searchView = nullptr;
}

bool LibraryFrame::closeSearchView()
{
    if (!m_searchView || !m_searchView->property("visible").toBool())
        return false;
    // False when the view has no such method, which leaves the back request to the router.
    return QMetaObject::invokeMethod(m_searchView, "close");
}
