/*
 * Turns an album tile's requests into detached library work and hands the result back by signal. A
 * menu request looks the album up, reads its tracks, replaces the waiting provider and raises the
 * menu id; menuReady carries that id to the caller, who returns it to choose(). An id matches just
 * the newest menu, and choosing gives the provider away, so one menu yields one action at most.
 */
#include "app/ui/media_library/albums/album_item_actions.h"

#include "app/core/media_library/application_media_library.h"
#include "app/ui/media_library/library_navigation.h"
#include "app/utils/library_chrome/track_menu_providers.h"
#include "platform/async.h"

#include <QVariantMap>

AlbumItemActions::AlbumItemActions(QObject *parent)
    : QObject(parent)
{
}

// A library set by hand wins; null when there is neither that nor an application library yet.
medialibrary::MediaLibrary *AlbumItemActions::library() const
{
    if (m_library)
        return m_library;
    return ApplicationMediaLibrary::isInitialized() ? &ApplicationMediaLibrary::instance() : nullptr;
}

// Renames the provider's "label" to the "text" the menu expects and marks each entry as enabled.
QVariantList AlbumItemActions::menuEntries()
{
    QVariantList entries;
    for (const QVariant &item : TracksMenuProvider::popupMenuItems()) {
        const QVariantMap map = item.toMap();
        entries << QVariantMap{{QStringLiteral("value"), map.value(QStringLiteral("value"))},
                               {QStringLiteral("text"), map.value(QStringLiteral("label"))},
                               {QStringLiteral("icon"), map.value(QStringLiteral("icon"))},
                               {QStringLiteral("enabled"), true}};
    }
    return entries;
}

void AlbumItemActions::open(const QString &album, const QString &albumArtist, qint64 year, QObject *source)
{
    medialibrary::MediaLibrary *library = this->library();
    if (!library)
        return;
    medialibrary::AlbumLookupKey key(album, albumArtist, year);
    platform::runDetached(LibraryNavigation::navigateToAlbum(*library, std::move(key), QPointer<QObject>(source)),
                          QStringLiteral("album tile: open"));
}

QCoro::Task<int> AlbumItemActions::prepareMenu(medialibrary::AlbumLookupKey key)
{
    // The tile or the library may be destroyed while the tracks are read, so both are held weakly
    // and self is checked before any member is touched again.
    QPointer<AlbumItemActions> self(this);
    QPointer<medialibrary::MediaLibrary> source(library());
    if (!source)
        co_return -1;
    const std::optional<medialibrary::Album> album = source->lookupAlbum(key);
    if (!album)
        co_return -1;
    QList<medialibrary::Track> tracks = co_await source->tracksFromAlbum(*album);
    if (!self)
        co_return -1;
    // A provider whose menu was dismissed has nothing running.
    delete m_provider.data();
    auto *provider = new TracksMenuProvider(this);
    provider->setTracks(std::move(tracks));
    m_provider = provider;
    // Ids start at 1 and grow, so the id of an earlier menu stops matching here.
    co_return ++m_menu;
}

void AlbumItemActions::requestMenu(const QString &album, const QString &albumArtist, qint64 year,
                                   const QVariant &position)
{
    // The lambda captures nothing: parameters are copied into the coroutine's frame, while
    // captures would die with the lambda object at the first suspension.
    auto task = [](QPointer<AlbumItemActions> self, medialibrary::AlbumLookupKey key,
                   QVariant position) -> QCoro::Task<> {
        const int menu = co_await self->prepareMenu(std::move(key));
        if (self && menu >= 0)
            emit self->menuReady(menu, menuEntries(), position);
    };
    medialibrary::AlbumLookupKey key(album, albumArtist, year);
    platform::runDetached(task(QPointer<AlbumItemActions>(this), std::move(key), position),
                          QStringLiteral("album tile: menu"));
}

TracksMenuProvider *AlbumItemActions::provider(int menu) const
{
    return menu == m_menu ? m_provider.data() : nullptr;
}

void AlbumItemActions::choose(int menu, const QVariant &value)
{
    TracksMenuProvider *target = provider(menu);
    if (!target || !value.isValid() || value.isNull())
        return;
    // The chosen action may outlive the tile (a dialog, a long deletion):
    // its provider lives on its own until the action has finished.
    m_provider = nullptr;
    // Without a parent the provider survives the tile; finished then deletes it. The connection is
    // made before the action starts, in case it finishes at once.
    target->setParent(nullptr);
    connect(target, &TracksMenuProvider::finished, target, &QObject::deleteLater);
    target->handlePopupMenuAction(value);
}
