/*
 * Opens the page of an artist or genre by name, or prepares the menu of its tracks. A menu takes
 * two steps: requestMenu awaits prepareMenu, which reads the tracks into a new provider and
 * numbers it, and choose later hands the picked value to the provider with that number. Opening
 * and requesting run detached, so the caller returns without waiting for the result, and the
 * object may be gone when it comes.
 */
#include "app/ui/media_library/name_item_actions.h"

#include "app/core/media_library/application_media_library.h"
#include "app/ui/media_library/albums/album_item_actions.h"
#include "app/ui/media_library/library_navigation.h"
#include "app/utils/library_chrome/track_menu_providers.h"
#include "platform/async.h"

NameItemActions::NameItemActions(QObject *parent)
    : QObject(parent)
{
}

void NameItemActions::setKind(LibraryNamesModel::Kind kind)
{
    if (m_kind == kind)
        return;
    m_kind = kind;
    emit kindChanged();
}

medialibrary::MediaLibrary *NameItemActions::library() const
{
    // Can be null until the application's library is initialized, so callers check. A set library
    // that was destroyed counts as unset.
    if (m_library)
        return m_library;
    return ApplicationMediaLibrary::isInitialized() ? &ApplicationMediaLibrary::instance() : nullptr;
}

void NameItemActions::open(const QString &name, QObject *source)
{
    medialibrary::MediaLibrary *library = this->library();
    if (!library)
        return;
    // A kind other than Artists is treated as a genre, here and in prepareMenu.
    if (m_kind == LibraryNamesModel::Kind::Artists)
        platform::runDetached(LibraryNavigation::navigateToArtist(*library, medialibrary::ArtistLookupKey{name},
                                                                QPointer<QObject>(source)),
                              QStringLiteral("artist tile: open"));
    else
        platform::runDetached(LibraryNavigation::navigateToGenre(*library, medialibrary::GenreLookupKey{name},
                                                               QPointer<QObject>(source)),
                              QStringLiteral("genre tile: open"));
}

QCoro::Task<int> NameItemActions::prepareMenu(QString name)
{
    QPointer<NameItemActions> self(this);
    QPointer<medialibrary::MediaLibrary> source(library());
    if (!source)
        co_return -1;
    QList<medialibrary::Track> tracks;
    if (m_kind == LibraryNamesModel::Kind::Artists) {
        const std::optional<medialibrary::Artist> artist = source->lookupArtist(medialibrary::ArtistLookupKey{name});
        if (!artist)
            co_return -1;
        tracks = co_await source->tracksFromArtist(*artist);
    } else {
        const std::optional<medialibrary::Genre> genre = source->lookupGenre(medialibrary::GenreLookupKey{name});
        if (!genre)
            co_return -1;
        tracks = co_await source->tracksFromGenre(*genre);
    }
    // The tile may have been destroyed while the tracks were read, so members are touched only
    // after this check.
    if (!self)
        co_return -1;
    // A provider whose menu was dismissed has nothing running.
    delete m_provider.data();
    auto *provider = new TracksMenuProvider(this);
    provider->setTracks(std::move(tracks));
    m_provider = provider;
    // The first menu gets id 1 and the second 2; from then on provider(1) returns null, as 1 no
    // longer equals m_menu.
    co_return ++m_menu;
}

void NameItemActions::requestMenu(const QString &name, const QVariant &position)
{
    // Captures nothing: the arguments are copied into the coroutine, which can outlive both the
    // lambda and this call.
    auto task = [](QPointer<NameItemActions> self, QString name, QVariant position) -> QCoro::Task<> {
        const int menu = co_await self->prepareMenu(std::move(name));
        if (self && menu >= 0)
            emit self->menuReady(menu, AlbumItemActions::menuEntries(), position);
    };
    platform::runDetached(task(QPointer<NameItemActions>(this), name, position), QStringLiteral("tile: menu"));
}

TracksMenuProvider *NameItemActions::provider(int menu) const
{
    return menu == m_menu ? m_provider.data() : nullptr;
}

void NameItemActions::choose(int menu, const QVariant &value)
{
    TracksMenuProvider *target = provider(menu);
    // A dismissed menu's provider stays the current one until the next prepareMenu deletes it.
    if (!target || !value.isValid() || value.isNull())
        return;
    // The chosen action may outlive the tile (a dialog, a long deletion):
    // its provider lives on its own until the action has finished.
    m_provider = nullptr;
    target->setParent(nullptr);
    connect(target, &TracksMenuProvider::finished, target, &QObject::deleteLater);
    target->handlePopupMenuAction(value);
}
