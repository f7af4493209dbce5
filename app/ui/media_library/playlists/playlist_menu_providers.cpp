/*
 * Builds the menus of a playlist and of a single playlist entry, and carries out what was picked.
 * In both, handlePopupMenuAction turns the menu's value into an action index, starts run detached
 * and emits finished whether run returns or throws. run asks in a dialog first and changes the
 * store only after the answer. An item's value is the number of its action in the enum, so items,
 * icons, labels and run have to agree on that order.
 */
#include "app/ui/media_library/playlists/playlist_menu_providers.h"

#include "app/core/media_library/application_media_library.h"
#include "app/localization/localization.h"
#include "app/utils/dialogs/dialogs.h"
#include "medialibrary/playlists/playlists.h"
#include "platform/async.h"

#include <QVariantMap>

using medialibrary::Playlist;
using medialibrary::PlaylistEntry;
using medialibrary::Playlists;

namespace {
QVariantMap menuItem(int value, const QString &icon, const QString &label)
{
    return QVariantMap{{QStringLiteral("value"), value}, {QStringLiteral("icon"), icon}, {QStringLiteral("label"), label}};
}

// The index of a menu's value, or -1 for a dismissed menu's null and any
// value outside 0 .. count - 1.
int actionOf(const QVariant &value, int count)
{
    // toInt gives 0 when it cannot convert, and 0 is a real action, so ok has to be checked too.
    // With a count of 2, the values 0 and 1 pass, while 2 or a text such as "abc" gives -1.
    bool ok = false;
    const int index = value.toInt(&ok);
    if (!value.isValid() || value.isNull() || !ok || index < 0 || index >= count)
        return -1;
    return index;
}
} // namespace

// --- the playlist menu -------------------------------------------------------

PlaylistMenuProvider::PlaylistMenuProvider(Playlist playlist, Playlists *store, QObject *parent)
    : QObject(parent)
    , m_playlist(std::move(playlist))
    , m_store(store)
{
}

Playlists *PlaylistMenuProvider::store() const
{
    // A given store wins; it is not owned and has to outlive this provider. Otherwise the
    // application's is asked for on each call, and callers check the result for null.
    return m_store ? m_store : applicationPlaylists();
}

QString PlaylistMenuProvider::icon(int action)
{
    switch (action) {
    case int(Action::rename):
        return QStringLiteral("drive_file_rename_outline");
    case int(Action::delete_):
        return QStringLiteral("delete");
    default:
        return {};
    }
}

QString PlaylistMenuProvider::label(int action)
{
    const Localization &texts = Localization::instance();
    switch (action) {
    case int(Action::rename):
        return texts.RENAME;
    case int(Action::delete_):
        return texts.DELETE;
    default:
        return {};
    }
}

QVariantList PlaylistMenuProvider::popupMenuItems() const
{
    const Playlists *playlists = store();
    if (!playlists || playlists->isBuiltIn(m_playlist))
        return {};
    QVariantList items;
    // Covers 0 .. actionCount - 1, so a new action needs actionCount raised and a case of its own
    // in icon, label and run.
    for (int action = 0; action < actionCount; ++action)
        items << menuItem(action, icon(action), label(action));
    return items;
}

void PlaylistMenuProvider::handlePopupMenuAction(const QVariant &value)
{
    const int action = actionOf(value, actionCount);
    if (action < 0) {
        emit finished(-1);
        return;
    }
    // self turns null if the provider is destroyed while a dialog is open, for instance together
    // with its parent. The arguments live in the coroutine, not in the lambda.
    auto task = [](QPointer<PlaylistMenuProvider> self, int action) -> QCoro::Task<> {
        try {
            co_await self->run(action);
        } catch (...) {
            // Listeners hear of a failed action too, before the exception goes on to runDetached;
            // a provider that is deleted on finished would otherwise stay.
            if (self)
                emit self->finished(action);
            throw;
        }
        if (self)
            emit self->finished(action);
    };
    platform::runDetached(task(QPointer<PlaylistMenuProvider>(this), action), QStringLiteral("PlaylistMenuProvider"));
}

QCoro::Task<> PlaylistMenuProvider::run(int action)
{
    Playlists *playlists = store();
    // Checked again although popupMenuItems offers nothing in these cases: run is public and can
    // be called without a menu.
    if (!playlists || playlists->isBuiltIn(m_playlist))
        co_return;
    const Localization &texts = Localization::instance();
    // Copied before the first dialog: the provider may be gone when the answer comes, so nothing
    // after the wait reads a member.
    const Playlist playlist = m_playlist;
    const QHash<QString, QString> name{{QStringLiteral("NAME"), playlist.name}};
    switch (Action(action)) {
    case Action::rename: {
        // A blank name and a built-in playlist's exact name are refused,
        // each with its reason.
        Dialogs::Validator validator = &Dialogs::playlistNameRefusal;
        const QString text = StringExtensions::fillPlaceholders(texts.PLAYLIST_RENAME_DIALOG_SUBTITLE, name);
        // The field starts with the current name.
        const QString answer = co_await Dialogs::instance().showInput(texts.RENAME, text, texts.OK, std::move(validator),
                                                                     QStringLiteral("name"), QStringLiteral("words"),
                                                                     playlist.name);
        // The trimmed name is the one tested and stored. For a playlist "Jazz", the answer " Jazz
        // " becomes "Jazz" again and ends here without a write.
        const QString newName = answer.trimmed();
        if (!Playlists::acceptableName(newName) || newName == playlist.name)
            co_return;
        co_await playlists->rename(playlist, newName);
        break;
    }
    case Action::delete_: {
        const QString text = StringExtensions::fillPlaceholders(texts.PLAYLIST_DELETE_DIALOG_SUBTITLE, name);
        const bool confirmed = co_await Dialogs::instance().showConfirmation(texts.DELETE, text);
        if (!confirmed)
            co_return;
        co_await playlists->deletePlaylist(playlist);
        break;
    }
    }
}

// --- the entry menu ----------------------------------------------------------

PlaylistEntryMenuProvider::PlaylistEntryMenuProvider(Playlist playlist, PlaylistEntry entry, Playlists *store,
                                                     QObject *parent)
    : QObject(parent)
    , m_playlist(std::move(playlist))
    , m_entry(std::move(entry))
    , m_store(store)
{
}

Playlists *PlaylistEntryMenuProvider::store() const
{
    return m_store ? m_store : applicationPlaylists();
}

QString PlaylistEntryMenuProvider::icon(int action)
{
    return action == int(Action::remove) ? QStringLiteral("delete") : QString();
}

QString PlaylistEntryMenuProvider::label(int action)
{
    return action == int(Action::remove) ? Localization::instance().REMOVE : QString();
}

QVariantList PlaylistEntryMenuProvider::popupMenuItems()
{
    return {menuItem(int(Action::remove), icon(int(Action::remove)), label(int(Action::remove)))};
}

QString PlaylistEntryMenuProvider::confirmationText() const
{
    // Without a store the playlist's own name stands in for the title.
    const Playlists *playlists = store();
    const QString playlistTitle = playlists ? PlaylistTexts::title(*playlists, m_playlist) : m_playlist.name;
    return StringExtensions::fillPlaceholders(
        Localization::instance().PLAYLIST_ENTRY_REMOVE_DIALOG_SUBTITLE,
        {{QStringLiteral("ENTRY"), m_entry.title}, {QStringLiteral("PLAYLIST"), playlistTitle}});
}

void PlaylistEntryMenuProvider::handlePopupMenuAction(const QVariant &value)
{
    // With an actionCount of 1 only the value 0 passes; other values end in finished(-1) without a
    // dialog.
    const int action = actionOf(value, actionCount);
    if (action < 0) {
        emit finished(-1);
        return;
    }
    auto task = [](QPointer<PlaylistEntryMenuProvider> self, int action) -> QCoro::Task<> {
        try {
            co_await self->run(action);
        } catch (...) {
            if (self)
                emit self->finished(action);
            throw;
        }
        if (self)
            emit self->finished(action);
    };
    platform::runDetached(task(QPointer<PlaylistEntryMenuProvider>(this), action),
                          QStringLiteral("PlaylistEntryMenuProvider"));
}

QCoro::Task<> PlaylistEntryMenuProvider::run(int action)
{
    Playlists *playlists = store();
    if (action != int(Action::remove) || !playlists)
        co_return;
    // The entry and the text are both taken before the wait, since they come from members of a
    // provider that may not outlast the dialog.
    const PlaylistEntry entry = m_entry;
    const QString text = confirmationText();
    const bool confirmed = co_await Dialogs::instance().showConfirmation(Localization::instance().REMOVE, text);
    if (!confirmed)
        co_return;
    co_await playlists->deleteEntry(entry);
}
