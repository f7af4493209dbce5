#pragma once

#include "medialibrary/playlists/playlist.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace medialibrary {
class Playlists;
struct LibrarySnapshot;
}

// The texts a playlist is shown with.
namespace PlaylistTexts {
// LIKED_SONGS and HISTORY for the built-in playlists (recognised by their
// stored identity), else the playlist's own name.
QString title(const medialibrary::Playlists &store, const medialibrary::Playlist &playlist);
// ONE_TRACK, or N_TRACKS with the count.
QString count(qsizetype count);
} // namespace PlaylistTexts

// The playlist store of the application's library, or null before it exists.
medialibrary::Playlists *applicationPlaylists();

// One row per stored playlist in store order, the built-in liked and history
// playlists first, each with its title, its track count and the covers of
// its three newest entries: the rows of the playlists tab and of the
// add-to-playlist dialog.
//
// The names show at once; counts and covers arrive from one summary read of
// the store (no track of a playlist is read one by one). Whenever the store
// or the library's lists change, the rows are read again. Titles are plain
// text.
class PlaylistRowsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)
    // Whether every row has its count.
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged FINAL)

public:
    enum Roles {
        KeyRole = Qt::UserRole + 1, PlaylistIdRole, TitleRole, SubtitleRole, LoadedRole, EntryCountRole, CoversRole
    };
    Q_ENUM(Roles)

    explicit PlaylistRowsModel(QObject *parent = nullptr);
    ~PlaylistRowsModel() override;

    // Follows the application's library and its playlist store.
    Q_INVOKABLE void followApplicationLibrary();
    // Follows the store the dialogs add to (Dialogs::playlists()) and reads
    // again whenever the dialogs change it.
    Q_INVOKABLE void followDialogs();
    // Follows a store directly (tests): call reload() after its changes.
    void setStore(medialibrary::Playlists *store);

    int count() const { return int(m_rows.size()); }
    bool loaded() const { return m_loaded; }
    medialibrary::Playlist playlist(int row) const;
    // Whether the row's count and covers have been read.
    bool rowLoaded(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Takes the store's list and reads the counts and covers again.
    QCoro::Task<> reload();

signals:
    void countChanged();
    void loadedChanged();

protected:
    medialibrary::Playlists *store() const;
    // The store explicitly given (tests), else null.
    medialibrary::Playlists *givenStore() const { return m_store; }

private:
    struct Row
    {
        medialibrary::Playlist playlist;
        bool loaded = false;
        int count = 0;
        QList<medialibrary::PlaylistEntry> newest;
    };

    void takeList();
    void changed();

    QList<Row> m_rows;
    medialibrary::Playlists *m_store = nullptr;
    std::function<medialibrary::Playlists *()> m_storeSource;
    bool m_followApplication = false;
    bool m_loaded = false;
    bool m_reading = false;
    bool m_readAgain = false;
    // The store revision last read; none before the first read.
    std::optional<quint64> m_seenRevision;
    std::shared_ptr<const medialibrary::LibrarySnapshot> m_seenSnapshot;
    std::shared_ptr<bool> m_alive;
};
