/*
 * Holds a queue of items and a hash, keyed by uri, of read items that override how rows look. A
 * new queue is compared with the held one and ends as no change, one row removal or a reset. Both
 * kinds of change also prune the hash. Reads by row go through one lookup that prefers the hash,
 * so the held queue itself is never altered by a read item.
 */
#include "app/core/media_player/media_player_queue_model.h"

#include "app/mappers/playable_extensions.h"

#include <QSet>

#include <algorithm>

MediaPlayerQueueModel::MediaPlayerQueueModel(QObject *parent) : QAbstractListModel(parent) {}

bool MediaPlayerQueueModel::setPlayables(const QList<Playable> &playables)
{
    if (playables.isSharedWith(m_playables))
        return false;
    if (playables == m_playables) {
        // Equal content: keep the new storage so later comparisons stay cheap.
        m_playables = playables;
        return false;
    }
    const int oldCount = count();
    // One item taken out and the rest as they were: its row alone goes, so
    // that a view keeps the other rows where they are.
    const std::optional<int> removed = removedRow(playables);
    if (removed) {
        // The list and the hash change between the begin and end calls, so views told of the
        // removal already find both in step.
        beginRemoveRows({}, *removed, *removed);
        m_playables = playables;
        forgetReadItemsGone();
        endRemoveRows();
    } else {
        beginResetModel();
        m_playables = playables;
        forgetReadItemsGone();
        ++m_resets;
        endResetModel();
    }
    // A reset to a queue of the same length changes rows but not the count, so no signal goes out.
    if (count() != oldCount)
        emit countChanged();
    return true;
}

std::optional<int> MediaPlayerQueueModel::removedRow(const QList<Playable> &next) const
{
    // This also ensures that the held list is one longer than `next`, so the comparisons below
    // cannot run past its end.
    if (next.size() + 1 != m_playables.size())
        return std::nullopt;
    // The first place where the lists differ; the rest must follow one
    // place later. (Of equal neighbours, the later one counts as removed:
    // the rows show the same.)
    const auto differs = std::mismatch(next.cbegin(), next.cend(), m_playables.cbegin());
    const qsizetype at = differs.first - next.cbegin();
    // Held A, B, C and next A, C differ at 1; C then matches held row 2, so row 1 went. If the
    // last row went, the remaining range is empty and counts as equal.
    if (!std::equal(differs.first, next.cend(), m_playables.cbegin() + at + 1))
        return std::nullopt;
    return int(at);
}

void MediaPlayerQueueModel::forgetReadItemsGone()
{
    if (m_read.isEmpty())
        return;
    // An address queued twice keeps its read item until its last row leaves.
    QSet<QString> kept;
    for (const Playable &playable : std::as_const(m_playables)) {
        if (m_read.contains(playable.uri))
            kept.insert(playable.uri);
    }
    for (auto it = m_read.begin(); it != m_read.end();)
        it = kept.contains(it.key()) ? std::next(it) : m_read.erase(it);
}

void MediaPlayerQueueModel::setReadItem(const Playable &item)
{
    const auto known = m_read.constFind(item.uri);
    if (known != m_read.cend() && *known == item)
        return;
    // Stored before the signals, since a view may call data() while handling them.
    m_read.insert(item.uri, item);
    const QList<int> roles{Qt::DisplayRole, TitleRole, SubtitleRole, DescriptionRole, DisplaySubtitleRole};
    // No stop at the first match: the same address may fill several rows.
    for (int row = 0; row < count(); ++row) {
        if (m_playables.at(row).uri == item.uri)
            emit dataChanged(index(row), index(row), roles);
    }
}

// The reference points into the list or the hash, so use it before either changes. The row must be
// in range; callers check that first.
const Playable &MediaPlayerQueueModel::shown(int row) const
{
    const Playable &playable = m_playables.at(row);
    if (m_read.isEmpty())
        return playable;
    const auto read = m_read.constFind(playable.uri);
    return read != m_read.cend() ? *read : playable;
}

QVariantMap MediaPlayerQueueModel::get(int row) const
{
    if (row < 0 || row >= count())
        return {};
    const Playable &playable = shown(row);
    return {{QStringLiteral("uri"), playable.uri},
            {QStringLiteral("title"), playable.title},
            {QStringLiteral("subtitle"), playable.subtitle},
            {QStringLiteral("description"), playable.description}};
}

int MediaPlayerQueueModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows have no children.
    return parent.isValid() ? 0 : count();
}

QVariant MediaPlayerQueueModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Playable &playable = shown(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return playable.title;
    case UriRole:
        return playable.uri;
    case SubtitleRole:
        return playable.subtitle;
    case DescriptionRole:
        return playable.description;
    case DisplaySubtitleRole:
        return PlayableExtensions::displaySubtitle(playable);
    default:
        return {};
    }
}

QHash<int, QByteArray> MediaPlayerQueueModel::roleNames() const
{
    // Replaces the base class's names, so Qt::DisplayRole has no name for QML delegates.
    return {{UriRole, "uri"},
            {TitleRole, "title"},
            {SubtitleRole, "subtitle"},
            {DescriptionRole, "description"},
            {DisplaySubtitleRole, "displaySubtitle"}};
}
