/*
 * Turns resets and removals in the source queue, and new values of the index, the mix offset and
 * the start, into the signals a view of the rows needs. Row arithmetic goes through rows(), a
 * snapshot built from m_count, m_mixOffset and m_start. m_count is a cached length, renewed
 * between the begin and end calls, so row numbers stay the old ones until the source has finished
 * its change. A drop runs the other way: it is handed to MediaPlayer and leaves these rows as they
 * are.
 */
#include "app/ui/now_playing/queue_model.h"

#include "app/core/media_player/media_player.h"
#include "app/core/media_player/media_player_queue_model.h"

#include <algorithm>
#include <utility>

QueueModel::QueueModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void QueueModel::setSource(MediaPlayerQueueModel *source)
{
    if (m_source == source)
        return;
    // The old source must fall silent first, or its resets and removals would open and close
    // changes on rows that belong to another queue.
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    beginResetModel();
    m_source = source;
    m_count = source ? source->count() : 0;
    ++m_resets;
    endResetModel();
    if (source) {
        // The source's reset is mirrored in two halves: beginResetModel() here, endResetModel() in
        // sourceReset(). Between them m_count still holds the old length.
        connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
        connect(source, &QAbstractItemModel::modelReset, this, &QueueModel::sourceReset);
        connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                [this](const QModelIndex &, int first, int last) { sourceRowsAboutToBeRemoved(first, last); });
        connect(source, &QAbstractItemModel::rowsRemoved, this, &QueueModel::sourceRowsRemoved);
        // A queue item whose tags were read shows them on its row.
        connect(source, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                    // Source rows are queue indices. They are translated one by one because the
                    // mix row may lie inside the range: with the mix at 2, items 1 and 2 stand at
                    // rows 1 and 3.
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
    // Closes the reset opened by modelAboutToBeReset or by sourceRowsAboutToBeRemoved(), so one
    // must be open when this runs. The length is renewed before endResetModel() because views ask
    // for rowCount() during that call.
    m_count = m_source ? m_source->count() : 0;
    ++m_resets;
    endResetModel();
    emit countChanged();
    emit layoutOfRowsChanged();
}

void QueueModel::sourceRowsAboutToBeRemoved(int first, int last)
{
    // The items' rows go, the others stay: a view keeps them where they
    // are. Items before the first row (the collapsed queue's start moves)
    // or rows that the mix row splits change the rows as a whole.
    const nowplaying::QueueRows before = rows();
    const qint64 firstRow = before.row(first);
    const qint64 lastRow = before.row(last);
    // beginRemoveRows() takes one unbroken range. With the mix at 3, items 2..3 stand at rows 2
    // and 4: a distance of 2 against 1 in the queue, so the mix row lies between them.
    if (first < m_start || lastRow - firstRow != qint64(last) - first) {
        // The empty field tells sourceRowsRemoved() that a reset is open, not a row removal.
        m_removedRow.reset();
        beginResetModel();
        return;
    }
    m_removedRow = firstRow;
    // Counts only a removal that lies wholly before the mix: with the mix at 4, removing items
    // 1..2 gives 2, removing 4..5 gives 0.
    m_removedBeforeMix = m_mixOffset && last < *m_mixOffset ? last - first + 1 : 0;
    beginRemoveRows({}, int(firstRow), int(lastRow));
}

void QueueModel::sourceRowsRemoved()
{
    if (!m_removedRow) {
        sourceReset();
        return;
    }
    const qint64 removedRow = *std::exchange(m_removedRow, std::nullopt);
    m_count = m_source ? m_source->count() : 0;
    // Items removed before the mix take the offset down with them, as the
    // coordinator publishes it with the new queue: the mix row stays among
    // the rows where it was.
    const qint64 mixShift = std::exchange(m_removedBeforeMix, 0);
    // The offset has to change along with m_count, before endRemoveRows(). Five items with the mix
    // at 4 lose items 1..2: three items remain, the rows go from six to four and the mix row from
    // 4 to 2.
    if (mixShift > 0)
        *m_mixOffset -= mixShift;
    endRemoveRows();
    // The rows after the removed ones stand for other queue indices now
    // (and the current item follows once the coordinator publishes it).
    emitRows(removedRow, rowCount() - 1);
    emit countChanged();
    if (mixShift > 0)
        emit mixOffsetChanged();
    emit layoutOfRowsChanged();
}

void QueueModel::emitRows(qint64 first, qint64 last)
{
    // Cuts the range to the existing rows; a range wholly outside them ends with first above last
    // and emits nothing.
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
    // Set before the signals, since data() compares with m_index when a view reads IsCurrentRole
    // again.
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
    // The number of rows is the same with the mix on or off, so dataChanged is enough. With five
    // items, going from off to offset 2 moves the mix row from 5 to 2, and rows 2..5 are emitted.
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
    // A new start changes the number of rows and the items behind them: ten items shown from 4 on
    // give seven rows, the mix row included.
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
    // With five items an offset of 8 counts as 5. m_mixOffset itself keeps the 8, so mixOffset()
    // still returns what was set.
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
    // Tests for presence, not for truth: an intoMix that holds false still names a side of the
    // mix.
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
        // The row is known to exist here, so a missing queue index can only mean the mix row.
        return !queueIndex.has_value();
    case QueueIndexRole:
        return queueIndex ? int(*queueIndex) : -1;
    case IsCurrentRole:
        return queueIndex && *queueIndex == m_index;
    default:
        break;
    }
    // The roles answered above need no source. The remaining ones read the queue item, so the mix
    // row or an absent source yields an empty value.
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
    // Replaces the default names, so delegates see these seven and not "display", although data()
    // answers Qt::DisplayRole with the title.
    return {{IsMixRole, "isMix"},       {QueueIndexRole, "queueIndex"}, {IsCurrentRole, "isCurrent"},
            {UriRole, "uri"},           {TitleRole, "title"},           {SubtitleRole, "subtitle"},
            {DisplaySubtitleRole, "displaySubtitle"}};
}
