/*
 * Adds opening and menus to the rows of playlists. Opening reads the entries, then the palette,
 * and pushes the playlist's page; m_opening stays true all the while, so a second open is ignored.
 * For menus, prepareMenu makes a provider per call and keeps it in m_menus under a fresh id, and
 * choose takes it out again, so an id works once.
 */
#include "app/ui/media_library/playlists/playlists_model.h"

#include "app/core/media_library/application_media_library.h"
#include "app/localization/localization.h"
#include "app/ui/media_library/library_navigation.h"
#include "app/ui/media_library/playlists/playlist_menu_providers.h"
#include "app/ui/media_library/playlists/playlist_palette.h"
#include "app/ui/router/route_extras.h"
#include "app/ui/router/router.h"
#include "medialibrary/playlists/playlists.h"
#include "platform/async.h"

#include <QVariantMap>

using medialibrary::Playlist;
using medialibrary::PlaylistEntry;
using medialibrary::Playlists;

PlaylistsModel::PlaylistsModel(QObject *parent)
    : PlaylistRowsModel(parent)
{
}

PlaylistsModel::~PlaylistsModel() = default;

void PlaylistsModel::setOpening(bool value)
{
    if (value == m_opening)
        return;
    m_opening = value;
    emit openingChanged();
}

void PlaylistsModel::open(int row)
{
    if (!rowLoaded(row) || m_opening)
        return;
    platform::runDetached(openPlaylist(playlist(row)), QStringLiteral("PlaylistsModel: opening"));
}

QCoro::Task<> PlaylistsModel::openPlaylist(Playlist playlist)
{
    Playlists *playlists = store();
    if (!playlists || m_opening)
        co_return;
    QPointer<PlaylistsModel> self(this);
    setOpening(true);
    std::exception_ptr failure;
    try {
        QList<PlaylistEntry> entries = co_await playlists->playlistEntries(playlist);
        std::optional<QList<QColor>> colors = co_await PlaylistPalette::colours(entries);
        auto extra = QSharedPointer<PlaylistPathExtra>::create();
        extra->playlist = playlist;
        extra->entries = std::move(entries);
        extra->palette = std::move(colors);
        // Returns to the library first if the user is elsewhere, so that the page lands on top of
        // it. The page is pushed even if the model is gone by now; only the signal needs it.
        LibraryNavigation::sanitize();
        Router::instance().push(QStringLiteral("/media-library/playlist"), extra);
        if (self)
            emit self->opened(playlist.id);
    } catch (...) {
        // Kept instead of rethrown at once, so that the opening flag is reset first; left true, it
        // would block later opens.
        failure = std::current_exception();
    }
    if (self)
        self->setOpening(false);
    if (failure)
        std::rethrow_exception(failure);
}

QVariantMap PlaylistsModel::prepareMenu(int row)
{
    if (row < 0 || row >= count())
        return {{QStringLiteral("menu"), -1}, {QStringLiteral("entries"), QVariantList()}};
    auto *provider = new PlaylistMenuProvider(playlist(row), givenStore(), this);
    QVariantList entries;
    for (const QVariant &item : provider->popupMenuItems()) {
        const QVariantMap map = item.toMap();
        // The provider's key label becomes text here; value and icon keep their names.
        entries << QVariantMap{{QStringLiteral("value"), map.value(QStringLiteral("value"))},
                               {QStringLiteral("text"), map.value(QStringLiteral("label"))},
                               {QStringLiteral("icon"), map.value(QStringLiteral("icon"))}};
    }
    const int menu = m_nextMenu++;
    m_menus.insert(menu, provider);
    connect(provider, &PlaylistMenuProvider::finished, provider, &QObject::deleteLater);
    return {{QStringLiteral("menu"), menu}, {QStringLiteral("entries"), entries}};
}

void PlaylistsModel::choose(int menu, const QVariant &value)
{
    // A second choose with the same id finds null and does nothing. For a dismissed menu the null
    // value makes the provider emit finished(-1), which deletes it.
    const QPointer<PlaylistMenuProvider> provider = m_menus.take(menu);
    if (provider)
        provider->handlePopupMenuAction(value);
}

PlaylistMenuProvider *PlaylistsModel::provider(int menu) const
{
    return m_menus.value(menu).data();
}
