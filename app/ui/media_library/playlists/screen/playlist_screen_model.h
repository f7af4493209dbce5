#pragma once

#include "app/ui/media_library/playlists/playlist_menu_providers.h"
#include "app/ui/router/route_extras.h"
#include "medialibrary/playlists/playlist.h"

#include <QAbstractListModel>
#include <QColor>
#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace medialibrary {
class Playlists;
struct LibrarySnapshot;
}


// The playlist page's data: the playlist, its entries (newest first) as the
// rows of the page's table, the header's texts, the collage's covers and the
// cover colours.
//
// The entries start as the ones the route's extra brought. Whenever the
// playlist store or the library's lists change, the playlist and its entries
// are read again and shown; a playlist deleted elsewhere pops its page. Row
// taps and the page's actions map the shown entries to playables one by one:
// an entry whose track has left the library is left out of the queue, and
// tapping it shows a message instead of playing another row's track.
class PlaylistScreenModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    // The route's PlaylistPathExtra; anything else is no playlist.
    Q_PROPERTY(QObject *extra READ extra WRITE setExtra NOTIFY extraChanged FINAL)
    Q_PROPERTY(QString title READ title NOTIFY textsChanged FINAL)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY textsChanged FINAL)
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)
    Q_PROPERTY(QVariant palette READ palette NOTIFY extraChanged FINAL)
    // The cover addresses of the newest three entries.
    Q_PROPERTY(QStringList covers READ covers NOTIFY coversChanged FINAL)

public:
    // TitleTextRole: the title as one plain segment of a tappable text (the
    // mobile rows take such a cell as the row's title).
    enum Roles { KeyRole = Qt::UserRole + 1, NumberRole, TitleRole, TitleTextRole };
    Q_ENUM(Roles)

    enum class Action { playNow, shuffle, playNext, addToNowPlaying };
    Q_ENUM(Action)
    static constexpr int actionCount = 4;

    explicit PlaylistScreenModel(QObject *parent = nullptr);
    ~PlaylistScreenModel() override;

    QObject *extra() const;
    void setExtra(QObject *extra);
    // Sets the page's data directly (what the extra would bring).
    void setPlaylist(medialibrary::Playlist playlist, QList<medialibrary::PlaylistEntry> entries,
                     std::optional<QList<QColor>> palette);
    // Uses this store instead of the application's (tests).
    void setStore(medialibrary::Playlists *store) { m_store = store; }

    const medialibrary::Playlist &playlist() const { return m_playlist; }
    const QList<medialibrary::PlaylistEntry> &entries() const { return m_entries; }
    QString title() const;
    QString subtitle() const;
    int count() const { return int(m_entries.size()); }
    QVariant palette() const;
    QStringList covers() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE static QString actionIcon(int action);
    Q_INVOKABLE static QString actionLabel(int action);
    // Runs a page action over the shown entries. Failures are printed.
    Q_INVOKABLE void runAction(int action);
    QCoro::Task<> run(int action);
    // Opens the shown entries' playables at the tapped row's entry.
    Q_INVOKABLE void openRow(int row);
    QCoro::Task<> open(int row);

    // The menu of a row, for the entry the row shows now; choose() acts on
    // that entry whatever the rows have become meanwhile.
    Q_INVOKABLE QVariantList prepareEntryMenu(int row);
    Q_INVOKABLE void chooseEntryMenu(const QVariant &value);
    PlaylistEntryMenuProvider *entryMenu() const { return m_entryMenu; }

    // Reads the playlist and its entries again and shows them; pops the page
    // when the playlist is gone.
    QCoro::Task<> reload();

signals:
    void extraChanged();
    void textsChanged();
    void countChanged();
    void coversChanged();
    // The playlist no longer exists; the page has been popped.
    void removed();

private:
    medialibrary::Playlists *store() const;
    void replaceEntries(QList<medialibrary::PlaylistEntry> entries);
    void changed();
    void popIfShown();

    QPointer<PlaylistPathExtra> m_extra;
    // The content came from a route's extra.
    bool m_fromRoute = false;
    medialibrary::Playlist m_playlist;
    QList<medialibrary::PlaylistEntry> m_entries;
    std::optional<QList<QColor>> m_palette;
    medialibrary::Playlists *m_store = nullptr;
    QPointer<PlaylistEntryMenuProvider> m_entryMenu;
    quint64 m_seenRevision = 0;
    std::shared_ptr<const medialibrary::LibrarySnapshot> m_seenSnapshot;
    bool m_reading = false;
    bool m_readAgain = false;
    bool m_popped = false;
    std::shared_ptr<bool> m_alive;
};
