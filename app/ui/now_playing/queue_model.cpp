#include "app/ui/now_playing/queue_model.h"

#include "app/core/media_player/media_player.h"
#include "app/core/media_player/media_player_queue_model.h"

#include <algorithm>

QueueModel::QueueModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void QueueModel::setSource(MediaPlayerQueueModel *source)
{
    if (m_source == source)
        return;
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    beginResetModel();
    m_source = source;
    m_count = source ? source->count() : 0;
    ++m_resets;
    endResetModel();
    if (source) {
        connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
        connect(source, &QAbstractItemModel::modelReset, this, &QueueModel::sourceReset);
        // A queue item whose tags were read shows them on its row.
        connect(source, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                    const nowplaying::QueueRows shown = rows();
                    for (int queueIndex = topLeft.row(); queueIndex <= bottomRight.row(); ++queueIndex)
                        emitRows(shown.row(queueIndex), shown.row(queueIndex));
                });
        connect(source, &QObject::destroyed, this, [this] { setSource(nullptr); });
    }
    emit sourceChanged();
    emit countChanged();
    emit layoutOfRowsChanged();
}

void QueueModel::sourceReset()
{
    m_count = m_source ? m_source->count() : 0;
    ++m_resets;
    endResetModel();
    emit countChanged();
    emit layoutOfRowsChanged();
}

void QueueModel::emitRows(qint64 first, qint64 last)
{
    first = std::max<qint64>(first, 0);
    last = std::min<qint64>(last, rowCount() - 1);
    if (first <= last)
        emit dataChanged(QAbstractListModel::index(int(first)), QAbstractListModel::index(int(last)));
}

void QueueModel::setIndex(qint64 index)
{
    if (m_index == index)
        return;
    const nowplaying::QueueRows before = rows();
    const qint64 old = m_index;
    m_index = index;
    emitRows(before.row(old), before.row(old));
    emitRows(before.row(index), before.row(index));
    emit indexChanged();
}

QVariant QueueModel::mixOffset() const
{
    return m_mixOffset ? QVariant(*m_mixOffset) : QVariant();
}

void QueueModel::setMixOffset(const QVariant &offset)
{
    std::optional<qint64> next;
    if (offset.isValid() && !offset.isNull())
        next = offset.toLongLong();
    if (next == m_mixOffset)
        return;
    const qint64 oldRow = rows().mixRow();
    m_mixOffset = next;
    const qint64 newRow = rows().mixRow();
    // The rows between the two places of the mix row shift by one.
    emitRows(std::min(oldRow, newRow), std::max(oldRow, newRow));
    emit mixOffsetChanged();
    emit layoutOfRowsChanged();
}

void QueueModel::setStart(qint64 start)
{
    start = std::max<qint64>(0, start);
    if (m_start == start)
        return;
    beginResetModel();
    m_start = start;
    ++m_resets;
    endResetModel();
    emit startChanged();
    emit layoutOfRowsChanged();
}

int QueueModel::count() const
{
    return int(m_count);
}

nowplaying::QueueRows QueueModel::rows() const
{
    // An offset outside the queue (while the coordinator publishes a new
    // queue) stands at the end.
    std::optional<qint64> mix = m_mixOffset;
    if (mix)
        mix = std::clamp<qint64>(*mix, 0, m_count);
    return nowplaying::QueueRows{m_count, mix, m_start};
}

int QueueModel::queueIndexOf(int row) const
{
    const std::optional<qint64> index = rows().queueIndex(row);
    return index ? int(*index) : -1;
}

int QueueModel::initialScrollRow() const
{
    return int(rows().initialScrollRows(m_index));
}

bool QueueModel::drop(int fromRow, int finalRow) const
{
    const std::optional<nowplaying::QueueMove> move = nowplaying::reorderDrop(rows(), fromRow, finalRow);
    if (!move)
        return false;
    MediaPlayer &player = MediaPlayer::instance();
    if (move->intoMix)
        player.requestMoveBeside(int(move->from), int(move->to), *move->intoMix);
    else
        player.requestMove(int(move->from), int(move->to));
    return true;
}

int QueueModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rows().rowCount());
}

QVariant QueueModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const std::optional<qint64> queueIndex = rows().queueIndex(index.row());
    switch (role) {
    case IsMixRole:
        return !queueIndex.has_value();
    case QueueIndexRole:
        return queueIndex ? int(*queueIndex) : -1;
    case IsCurrentRole:
        return queueIndex && *queueIndex == m_index;
    default:
        break;
    }
    if (!queueIndex || !m_source)
        return {};
    const QModelIndex at = m_source->index(int(*queueIndex));
    switch (role) {
    case UriRole:
        return m_source->data(at, MediaPlayerQueueModel::UriRole);
    case Qt::DisplayRole:
    case TitleRole:
        return m_source->data(at, MediaPlayerQueueModel::TitleRole);
    case SubtitleRole:
        return m_source->data(at, MediaPlayerQueueModel::SubtitleRole);
    case DisplaySubtitleRole:
        return m_source->data(at, MediaPlayerQueueModel::DisplaySubtitleRole);
    default:
        return {};
    }
}

QHash<int, QByteArray> QueueModel::roleNames() const
{
    return {{IsMixRole, "isMix"},       {QueueIndexRole, "queueIndex"}, {IsCurrentRole, "isCurrent"},
            {UriRole, "uri"},           {TitleRole, "title"},           {SubtitleRole, "subtitle"},
            {DisplaySubtitleRole, "displaySubtitle"}};
}
