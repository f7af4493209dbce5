#pragma once

#include "medialibrary/library/media_library.h"
#include "medialibrary/src/models/album.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>

class MediaPlayer;

// The albums of the albums tab as a list model, one row per tile, in the
// library's order. Sorted by album artist, the rows are the albums of each
// album artist one group after another (an album may sit in several groups),
// and the groups are published for the grouped view.
//
// The model resets only when its key (album sort type, ascending flag, number
// of albums) changes: the view built for one key keeps its state while other
// library changes only redraw the rows that differ (dataChanged, with
// `revision` counting them for views that read rows through entry()).
class AlbumsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)
    // "<sort type>-<ascending>-<number of albums>".
    Q_PROPERTY(QString key READ key NOTIFY keyChanged FINAL)
    // "<sort type>-<ascending>": what the grouped view is keyed by.
    Q_PROPERTY(QString sortKey READ sortKey NOTIFY keyChanged FINAL)
    // Sorted by album artist: the grouped view.
    Q_PROPERTY(bool grouped READ grouped NOTIFY keyChanged FINAL)
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged FINAL)
    // The album artists of the groups, in order ("Unknown Artist" for the
    // empty name), their album counts, and the key of each group's header
    // (the name's first character as it stands, "U" for the empty name).
    Q_PROPERTY(QStringList groupNames READ groupNames NOTIFY groupsChanged FINAL)
    Q_PROPERTY(QList<int> groupCounts READ groupCounts NOTIFY groupsChanged FINAL)
    Q_PROPERTY(QStringList groupKeys READ groupKeys NOTIFY groupsChanged FINAL)

public:
    enum Role {
        TitleRole = Qt::UserRole + 1,
        SubtitleRole,
        AlbumRole,
        AlbumArtistRole,
        YearRole,
        CoverRole,
        ScrollKeyRole,
    };
    Q_ENUM(Role)

    static inline const QString unknownArtist = QStringLiteral("Unknown Artist");

    explicit AlbumsModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    const QString &key() const { return m_key; }
    QString sortKey() const;
    bool grouped() const { return m_grouped; }
    int revision() const { return m_revision; }
    const QStringList &groupNames() const { return m_groupNames; }
    const QList<int> &groupCounts() const { return m_groupCounts; }
    const QStringList &groupKeys() const { return m_groupKeys; }
    const QList<medialibrary::Album> &albums() const { return m_rows; }
    // The albums of group k (0-based).
    QList<medialibrary::Album> groupAlbums(int group) const;

    // Shows the library's albums and follows it: refresh() re-reads them.
    void setLibrary(medialibrary::MediaLibrary *library);
    Q_INVOKABLE void refresh();
    // Follows the application's library (its reloads and sort changes).
    Q_INVOKABLE void followApplicationLibrary();

    // The row of item `item` of a section of the view: the grid has one
    // section (0); the grouped view's section k (from 1) is group k - 1.
    // -1 outside the rows.
    Q_INVOKABLE int rowOf(int section, int item) const;
    // The tile data of that place: {valid, title, subtitle, album,
    // albumArtist, year, cover, scrollKey}; valid false outside the rows.
    Q_INVOKABLE QVariantMap entry(int section, int item) const;
    // The scroll key of that place (the mobile scrollbar's label).
    Q_INVOKABLE QString label(int section, int item) const;
    // Plays every album of group k (0-based), in album order, from the first
    // track. Failures are printed.
    Q_INVOKABLE void playGroup(int group);

    // Reads the tracks of every album (all requests started together), joins
    // them in album order and opens them from the first.
    static QCoro::Task<> playAlbums(medialibrary::MediaLibrary &library, MediaPlayer &player,
                                    QList<medialibrary::Album> albums);

    // Counts the resets, for diagnostics and tests.
    int resets() const { return m_resets; }

signals:
    void countChanged();
    void keyChanged();
    void revisionChanged();
    void groupsChanged();

private:
    QPointer<medialibrary::MediaLibrary> m_library;
    // The snapshot last shown, watched but not kept: the last reference to
    // an old snapshot stays with the library, which frees it.
    std::weak_ptr<const medialibrary::LibrarySnapshot> m_snapshot;
    QMetaObject::Connection m_snapshotConnection;
    QMetaObject::Connection m_changeConnection;
    QList<medialibrary::Album> m_rows;
    QList<int> m_groupStarts;
    QStringList m_groupNames;
    QList<int> m_groupCounts;
    QStringList m_groupKeys;
    medialibrary::AlbumSortType m_sortType = medialibrary::AlbumSortType::album;
    bool m_ascending = true;
    bool m_grouped = false;
    QString m_key;
    int m_revision = 0;
    int m_resets = 0;
};
