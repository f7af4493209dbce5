#include "app/core/media_player/media_player_queue_model.h"

#include "app/mappers/playable_extensions.h"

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
    beginResetModel();
    m_playables = playables;
    ++m_resets;
    endResetModel();
    if (count() != oldCount)
        emit countChanged();
    return true;
}

QVariantMap MediaPlayerQueueModel::get(int row) const
{
    if (row < 0 || row >= count())
        return {};
    const Playable &playable = m_playables.at(row);
    return {{QStringLiteral("uri"), playable.uri},
            {QStringLiteral("title"), playable.title},
            {QStringLiteral("subtitle"), playable.subtitle},
            {QStringLiteral("description"), playable.description}};
}

int MediaPlayerQueueModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant MediaPlayerQueueModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Playable &playable = m_playables.at(index.row());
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
    return {{UriRole, "uri"},
            {TitleRole, "title"},
            {SubtitleRole, "subtitle"},
            {DescriptionRole, "description"},
            {DisplaySubtitleRole, "displaySubtitle"}};
}
