#pragma once

#include "app/utils/dialogs/playlist_rows_model.h"
#include "medialibrary/playlists/playlist.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace medialibrary {
class Playlists;
}

// The menu of a playlist row: rename and delete, none for the built-in
// playlists. Made per menu with the playlist the row showed when the menu
// opened. Items are {value, icon, label}.
class PlaylistMenuProvider : public QObject
{
    Q_OBJECT

public:
    enum class Action { rename, delete_ };
    Q_ENUM(Action)
    static constexpr int actionCount = 2;

    // Without a store: the application's.
    explicit PlaylistMenuProvider(medialibrary::Playlist playlist, medialibrary::Playlists *store = nullptr,
                                  QObject *parent = nullptr);

    const medialibrary::Playlist &playlist() const { return m_playlist; }
    static QString icon(int action);
    static QString label(int action);
    // Empty for the built-in playlists.
    QVariantList popupMenuItems() const;
    // Only a valid action index runs; the null of a dismissed menu does
    // nothing. Emits finished(action) when done (-1 for nothing).
    void handlePopupMenuAction(const QVariant &action);
    // rename: asks a new name (not blank, not a built-in's); delete: asks to
    // confirm. A cancelled dialog changes nothing.
    QCoro::Task<> run(int action);

signals:
    void finished(int action);

private:
    medialibrary::Playlists *store() const;
    medialibrary::Playlist m_playlist;
    medialibrary::Playlists *m_store;
};

// The menu of one entry of a playlist: remove.
class PlaylistEntryMenuProvider : public QObject
{
    Q_OBJECT

public:
    enum class Action { remove };
    Q_ENUM(Action)
    static constexpr int actionCount = 1;

    explicit PlaylistEntryMenuProvider(medialibrary::Playlist playlist, medialibrary::PlaylistEntry entry,
                                       medialibrary::Playlists *store = nullptr, QObject *parent = nullptr);

    const medialibrary::PlaylistEntry &entry() const { return m_entry; }
    static QString icon(int action);
    static QString label(int action);
    static QVariantList popupMenuItems();
    // The confirmation's text: the entry's title and the playlist's title,
    // filled in one pass.
    QString confirmationText() const;
    // Only the remove action's value runs; anything else does nothing.
    void handlePopupMenuAction(const QVariant &action);
    QCoro::Task<> run(int action);

signals:
    void finished(int action);

private:
    medialibrary::Playlists *store() const;
    medialibrary::Playlist m_playlist;
    medialibrary::PlaylistEntry m_entry;
    medialibrary::Playlists *m_store;
};
