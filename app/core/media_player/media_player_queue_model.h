#pragma once

#include "app/models/playable.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The play queue as a list model for the views: one row per Playable, with
// the roles uri, title, subtitle (list of text), description (list of text)
// and displaySubtitle (the artists joined with ", "). A new queue that is the
// held one less one item removes that row; any other change of the queue
// resets the model; a new index or position leaves it be.
// Once an item's tags have been read (setReadItem), every row of its address
// shows the read title, subtitle and description instead of the queue's.
class MediaPlayerQueueModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The queue belongs to MediaPlayer.")
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)

public:
    enum Role {
        UriRole = Qt::UserRole + 1,
        TitleRole,
        SubtitleRole,
        DescriptionRole,
        DisplaySubtitleRole,
    };
    Q_ENUM(Role)

    explicit MediaPlayerQueueModel(QObject *parent = nullptr);

    int count() const { return int(m_playables.size()); }
    const QList<Playable> &playables() const { return m_playables; }
    // How many times the model was reset; for diagnostics and benchmarks.
    int resetCount() const { return m_resets; }

    // Takes the new queue when it differs from the held one: removes the one
    // row it lacks, or resets the model. Returns whether it changed.
    bool setPlayables(const QList<Playable> &playables);

    // The tag-derived item of an address: its rows show it from now on
    // (dataChanged), for as long as the address stays in the queue.
    void setReadItem(const Playable &item);

    // The item at row as {uri, title, subtitle, description}; empty outside.
    Q_INVOKABLE QVariantMap get(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    // The item a row shows: the read one of its address, else the queue's.
    const Playable &shown(int row) const;
    // The row of the held queue that `next` lacks, when it is the held
    // queue less exactly one item.
    std::optional<int> removedRow(const QList<Playable> &next) const;
    // Drops the read items whose address left the queue.
    void forgetReadItemsGone();

    QList<Playable> m_playables;
    QHash<QString, Playable> m_read;
    int m_resets = 0;
};
