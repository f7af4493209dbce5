#pragma once

#include "medialibrary/library/media_library.h"
#include "medialibrary/src/models/track.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

class TrackMenuProvider;

// The tracks of a table as a list model: one row per track, in the list's
// order. The list is implicitly shared with the library's snapshot, so
// holding it costs nothing. Following a library, the model resets only when
// the library has published a new snapshot (a reload): progress
// notifications of a scan leave it alone.
class TracksModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)
    // The followed library's track sort (type and direction) as text; a
    // table keyed by it is built afresh when it changes.
    Q_PROPERTY(QString sortKey READ sortKey NOTIFY sortKeyChanged FINAL)

public:
    enum Role {
        TitleRole = Qt::UserRole + 1,
        ArtistsRole,
        AlbumRole,
        GenresRole,
        YearRole,
        UriRole,
        CoverIdRole,
        // What the item table shows: the scroll label key, the cover image
        // address and the cells as tappable texts ({segments, separator}).
        KeyRole,
        CoverRole,
        TitleTextRole,
        ArtistsTextRole,
        AlbumTextRole,
        GenresTextRole,
        YearTextRole,
        SubtitleTextRole,
    };
    Q_ENUM(Role)

    explicit TracksModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_tracks.size()); }
    const QList<medialibrary::Track> &tracks() const { return m_tracks; }
    // Shows this list; resets unless it is the list already shown.
    void setTracks(const QList<medialibrary::Track> &tracks);

    // Shows the library's track list and follows it: refresh() re-reads it.
    void setLibrary(medialibrary::MediaLibrary *library);
    // Re-reads the followed library's tracks when its snapshot is new.
    Q_INVOKABLE void refresh();
    // Follows the application's library (its reloads included).
    Q_INVOKABLE void followApplicationLibrary();

    const QString &sortKey() const { return m_sortKey; }

    // A tap on a row: queues that track alone, or every track of the model
    // (mapped on a worker) starting at the row when the setting
    // MEDIA_LIBRARY_ADD_PLAYLIST_TO_NOW_PLAYING is on. Failures are printed.
    Q_INVOKABLE void openRow(int row);

    // The process-wide track selection (the `Selection` singleton): whether
    // the row's track is selected; selects or unselects it.
    Q_INVOKABLE bool isSelected(int row) const;
    Q_INVOKABLE void setSelected(int row, bool selected);

    // The row's track menu (TrackMenuProvider's items for its track) as
    // entries {value, text, icon} for the item table.
    Q_INVOKABLE QVariantList menuItems(int row);
    // Runs a menu choice on the row's track. Each choice has a menu of its
    // own, holding that track until the choice (its questions included) has
    // run.
    Q_INVOKABLE void menuAction(int row, const QVariant &value);

    // Counts the resets, for diagnostics and tests.
    int resets() const { return m_resets; }

signals:
    void countChanged();
    void sortKeyChanged();

private:
    QList<medialibrary::Track> m_tracks;
    QPointer<medialibrary::MediaLibrary> m_library;
    std::shared_ptr<const medialibrary::LibrarySnapshot> m_snapshot;
    medialibrary::TrackSortType m_sortType = medialibrary::TrackSortType::title;
    QMetaObject::Connection m_connection;
    QString m_sortKey;
    int m_resets = 0;
    TrackMenuProvider *m_menu = nullptr;
};
