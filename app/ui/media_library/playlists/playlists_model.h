#pragma once

#include "app/ui/media_library/playlists/playlist_menu_providers.h"
#include "medialibrary/playlists/playlist.h"

#include <QAbstractListModel>
#include <QColor>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace medialibrary {
class Playlists;
struct LibrarySnapshot;
}


// The rows of the playlists tab: every stored playlist in store order, the
// built-in liked and history playlists first, each with its title, its track
// count and the covers of its three newest entries.
//
// The names show at once; counts and covers arrive from one summary read of
// the store (no track of a playlist is read one by one). Whenever the store
// or the library's lists change, the rows are read again. Titles are plain
// text.
class PlaylistsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)
    // Whether every row has its count.
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged FINAL)
    // Whether a tapped playlist is being opened.
    Q_PROPERTY(bool opening READ opening NOTIFY openingChanged FINAL)

public:
    enum Roles {
        KeyRole = Qt::UserRole + 1, PlaylistIdRole, TitleRole, SubtitleRole, LoadedRole, EntryCountRole, CoversRole
    };
    Q_ENUM(Roles)

    explicit PlaylistsModel(QObject *parent = nullptr);
    ~PlaylistsModel() override;

    // Follows the application's library and its playlist store.
    Q_INVOKABLE void followApplicationLibrary();
    // Follows a store directly (tests): call reload() after its changes.
    void setStore(medialibrary::Playlists *store);

    int count() const { return int(m_rows.size()); }
    bool loaded() const { return m_loaded; }
    bool opening() const { return m_opening; }
    medialibrary::Playlist playlist(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Takes the store's list and reads the counts and covers again.
    QCoro::Task<> reload();

    // Opens the playlist of that row (its page, with its entries and, under
    // Material 2, its colours). A row whose count has not arrived yet, or a
    // tap while another playlist opens, does nothing. Failures are printed.
    Q_INVOKABLE void open(int row);
    QCoro::Task<> openPlaylist(medialibrary::Playlist playlist);

    // The menu of a row, for the playlist the row shows now:
    // {menu: id, entries: [{value, text, icon}]}; no entries for the
    // built-in playlists.
    Q_INVOKABLE QVariantMap prepareMenu(int row);
    // The value chosen in that menu (null when dismissed). The provider asks
    // its own questions.
    Q_INVOKABLE void choose(int menu, const QVariant &value);
    PlaylistMenuProvider *provider(int menu) const;

signals:
    void countChanged();
    void loadedChanged();
    void openingChanged();
    // A playlist's page was pushed.
    void opened(qint64 id);

private:
    struct Row
    {
        medialibrary::Playlist playlist;
        bool loaded = false;
        int count = 0;
        QList<medialibrary::PlaylistEntry> newest;
    };

    medialibrary::Playlists *store() const;
    void takeList();
    void changed();
    void setOpening(bool value);

    QList<Row> m_rows;
    medialibrary::Playlists *m_store = nullptr;
    bool m_followApplication = false;
    bool m_loaded = false;
    bool m_opening = false;
    bool m_reading = false;
    bool m_readAgain = false;
    quint64 m_seenRevision = 0;
    std::shared_ptr<const medialibrary::LibrarySnapshot> m_seenSnapshot;
    QHash<int, QPointer<PlaylistMenuProvider>> m_menus;
    int m_nextMenu = 1;
    std::shared_ptr<bool> m_alive;
};
