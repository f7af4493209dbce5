#pragma once

#include "app/ui/now_playing/now_playing_rules.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "app/core/media_player/media_player_queue_model.h"

// The rows of the queue dialog over the coordinator's queue model: one row
// per queue item plus the mix row (see nowplaying::QueueRows). With a start,
// the rows show the items from that queue index on (the mobile bar's
// collapsed queue); a new start resets the model. It resets only
// when the queue model resets (or a new one is set); an item removed from
// the queue removes its row (the others stay), and a new index or mix
// offset emits dataChanged on the rows whose data it changes.
class QueueModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MediaPlayerQueueModel *source READ source WRITE setSource NOTIFY sourceChanged FINAL)
    Q_PROPERTY(qint64 index READ currentIndex WRITE setIndex NOTIFY indexChanged FINAL)
    // The mix offset as MediaPlayer publishes it: undefined while the mix is off.
    Q_PROPERTY(QVariant mixOffset READ mixOffset WRITE setMixOffset NOTIFY mixOffsetChanged FINAL)
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)
    // The queue index of the first row; 0 shows the whole queue.
    Q_PROPERTY(qint64 start READ start WRITE setStart NOTIFY startChanged FINAL)
    Q_PROPERTY(int mixRow READ mixRow NOTIFY layoutOfRowsChanged FINAL)

public:
    enum Role {
        IsMixRole = Qt::UserRole + 1,
        QueueIndexRole, // -1 for the mix row
        IsCurrentRole,
        UriRole,
        TitleRole,
        SubtitleRole,
        DisplaySubtitleRole,
    };
    Q_ENUM(Role)

    explicit QueueModel(QObject *parent = nullptr);

    MediaPlayerQueueModel *source() const { return m_source; }
    void setSource(MediaPlayerQueueModel *source);
    qint64 currentIndex() const { return m_index; }
    void setIndex(qint64 index);
    QVariant mixOffset() const;
    void setMixOffset(const QVariant &offset);
    int count() const;
    qint64 start() const { return m_start; }
    void setStart(qint64 start);
    int mixRow() const { return int(rows().mixRow()); }
    nowplaying::QueueRows rows() const;
    int resetCount() const { return m_resets; }

    // The queue index of a row; -1 for the mix row.
    Q_INVOKABLE int queueIndexOf(int row) const;
    // The row the dialog opens scrolled to: that of the current item.
    Q_INVOKABLE int initialScrollRow() const;
    // Applies a drop as the list reports it (the row the item ends at) to
    // MediaPlayer; returns whether it moved anything.
    Q_INVOKABLE bool drop(int fromRow, int finalRow) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void sourceChanged();
    void indexChanged();
    void mixOffsetChanged();
    void countChanged();
    void startChanged();
    void layoutOfRowsChanged();

private:
    void sourceReset();
    void sourceRowsAboutToBeRemoved(int first, int last);
    void sourceRowsRemoved();
    void emitRows(qint64 first, qint64 last);

    QPointer<MediaPlayerQueueModel> m_source;
    qint64 m_index = 0;
    std::optional<qint64> m_mixOffset;
    qint64 m_count = 0;
    qint64 m_start = 0;
    int m_resets = 0;
    // While queue items are removed: the first of their rows (none: the
    // removal resets the model).
    std::optional<qint64> m_removedRow;
    // How many of them stand before the mix.
    qint64 m_removedBeforeMix = 0;
};
