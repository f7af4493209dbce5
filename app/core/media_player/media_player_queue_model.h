#pragma once

#include "app/models/playable.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

// The play queue as a list model for the views: one row per Playable, with
// the roles uri, title, subtitle (list of text), description (list of text)
// and displaySubtitle (the artists joined with ", "). The model is reset
// only when the queue really changes; a new index or position leaves it be.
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

    // Takes the new queue; resets the model when it differs from the held
    // one. Returns whether it did.
    bool setPlayables(const QList<Playable> &playables);

    // The item at row as {uri, title, subtitle, description}; empty outside.
    Q_INVOKABLE QVariantMap get(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QList<Playable> m_playables;
    int m_resets = 0;
};
