#include "app/ui/media_library/playlists/playlists_model.h"

#include "app/core/media_library/application_media_library.h"
#include "app/localization/localization.h"
#include "app/ui/media_library/library_navigation.h"
#include "app/ui/media_library/playlists/playlist_menu_providers.h"
#include "app/ui/media_library/playlists/playlist_palette.h"
#include "app/ui/router/route_extras.h"
#include "app/ui/router/router.h"
#include "app/utils/cover_resolver.h"
#include "medialibrary/playlists/playlists.h"
#include "platform/async.h"

#include <QVariantMap>

using medialibrary::Playlist;
using medialibrary::PlaylistEntry;
using medialibrary::Playlists;

PlaylistsModel::PlaylistsModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_alive(std::make_shared<bool>(true))
{
    connect(&Localization::instance(), &Localization::changed, this, [this] {
        if (!m_rows.isEmpty())
            emit dataChanged(index(0), index(count() - 1), {TitleRole, SubtitleRole});
    });
    connect(&CoverResolver::instance(), &CoverResolver::revisionChanged, this, [this] {
        if (!m_rows.isEmpty())
            emit dataChanged(index(0), index(count() - 1), {CoversRole});
    });
}

PlaylistsModel::~PlaylistsModel()
{
    *m_alive = false;
}

Playlists *PlaylistsModel::store() const
{
    if (m_store)
        return m_store;
    return m_followApplication ? applicationPlaylists() : nullptr;
}

void PlaylistsModel::followApplicationLibrary()
{
    if (m_followApplication || !ApplicationMediaLibrary::isInitialized())
        return;
    m_followApplication = true;
    connect(&ApplicationMediaLibrary::instance(), &ApplicationMediaLibrary::changed, this, &PlaylistsModel::changed);
    m_seenSnapshot = ApplicationMediaLibrary::instance().snapshot();
    changed();
}

void PlaylistsModel::setStore(Playlists *store)
{
    m_store = store;
}

Playlist PlaylistsModel::playlist(int row) const
{
    return row >= 0 && row < count() ? m_rows.at(row).playlist : Playlist();
}

void PlaylistsModel::changed()
{
    const Playlists *playlists = store();
    if (!playlists)
        return;
    // Progress reports of a scan change neither the store nor the lists.
    const auto snapshot = m_followApplication ? ApplicationMediaLibrary::instance().snapshot() : nullptr;
    if (m_seenRevision != 0 && playlists->revision() == m_seenRevision && snapshot == m_seenSnapshot)
        return;
    m_seenRevision = std::max<quint64>(playlists->revision(), 1);
    m_seenSnapshot = snapshot;
    if (m_reading) {
        m_readAgain = true;
        return;
    }
    auto task = [](QPointer<PlaylistsModel> self) -> QCoro::Task<> {
        while (self) {
            self->m_reading = true;
            self->m_readAgain = false;
            co_await self->reload();
            if (!self)
                co_return;
            self->m_reading = false;
            if (!self->m_readAgain)
                break;
        }
    };
    platform::runDetached(task(QPointer<PlaylistsModel>(this)), QStringLiteral("PlaylistsModel: reading"));
}

void PlaylistsModel::takeList()
{
    const Playlists *playlists = store();
    const QList<Playlist> list = playlists ? playlists->playlists() : QList<Playlist>();
    bool sameIds = list.size() == m_rows.size();
    for (qsizetype i = 0; sameIds && i < list.size(); ++i)
        sameIds = list.at(i).id == m_rows.at(i).playlist.id;
    if (sameIds) {
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (list.at(i) == m_rows.at(i).playlist)
                continue;
            m_rows[i].playlist = list.at(i);
            emit dataChanged(index(int(i)), index(int(i)), {TitleRole});
        }
        return;
    }
    // Rows keep what was read of their playlist until the next summary.
    QHash<qint64, Row> known;
    for (const Row &row : std::as_const(m_rows))
        known.insert(row.playlist.id, row);
    const int before = count();
    beginResetModel();
    m_rows.clear();
    for (const Playlist &playlist : list) {
        Row row = known.value(playlist.id);
        row.playlist = playlist;
        m_rows.append(row);
    }
    endResetModel();
    if (count() != before)
        emit countChanged();
}

QCoro::Task<> PlaylistsModel::reload()
{
    Playlists *playlists = store();
    if (!playlists)
        co_return;
    takeList();
    QPointer<PlaylistsModel> self(this);
    const std::shared_ptr<bool> alive = m_alive;
    const QHash<qint64, Playlists::Summary> summaries = co_await playlists->summaries(3);
    if (!self || !*alive)
        co_return;
    // The list may have changed meanwhile: rows are matched by id.
    takeList();
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        Row &row = m_rows[i];
        const Playlists::Summary summary = summaries.value(row.playlist.id);
        if (row.loaded && row.count == summary.count && row.newest == summary.newest)
            continue;
        row.loaded = true;
        row.count = summary.count;
        row.newest = summary.newest;
        emit dataChanged(index(int(i)), index(int(i)), {SubtitleRole, LoadedRole, EntryCountRole, CoversRole});
    }
    if (!m_loaded) {
        m_loaded = true;
        emit loadedChanged();
    }
}

int PlaylistsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant PlaylistsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case KeyRole:
        return QString::number(row.playlist.id);
    case PlaylistIdRole:
        return row.playlist.id;
    case TitleRole:
    case Qt::DisplayRole: {
        const Playlists *playlists = store();
        return playlists ? PlaylistTexts::title(*playlists, row.playlist) : row.playlist.name;
    }
    case SubtitleRole:
        return row.loaded ? PlaylistTexts::count(row.count) : QString();
    case LoadedRole:
        return row.loaded;
    case EntryCountRole:
        return row.count;
    case CoversRole: {
        QStringList covers;
        for (const PlaylistEntry &entry : row.newest)
            covers << CoverResolver::instance().cover(nullptr, &entry);
        return covers;
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> PlaylistsModel::roleNames() const
{
    return {{KeyRole, "key"},       {PlaylistIdRole, "playlistId"}, {TitleRole, "title"}, {SubtitleRole, "subtitle"},
            {LoadedRole, "loaded"}, {EntryCountRole, "entryCount"}, {CoversRole, "covers"}};
}

void PlaylistsModel::setOpening(bool value)
{
    if (value == m_opening)
        return;
    m_opening = value;
    emit openingChanged();
}

void PlaylistsModel::open(int row)
{
    if (row < 0 || row >= count() || !m_rows.at(row).loaded || m_opening)
        return;
    platform::runDetached(openPlaylist(m_rows.at(row).playlist), QStringLiteral("PlaylistsModel: opening"));
}

QCoro::Task<> PlaylistsModel::openPlaylist(Playlist playlist)
{
    Playlists *playlists = store();
    if (!playlists || m_opening)
        co_return;
    QPointer<PlaylistsModel> self(this);
    setOpening(true);
    std::exception_ptr failure;
    try {
        QList<PlaylistEntry> entries = co_await playlists->playlistEntries(playlist);
        std::optional<QList<QColor>> colors = co_await PlaylistPalette::colours(entries);
        auto extra = QSharedPointer<PlaylistPathExtra>::create();
        extra->playlist = playlist;
        extra->entries = std::move(entries);
        extra->palette = std::move(colors);
        LibraryNavigation::sanitize();
        Router::instance().push(QStringLiteral("/media-library/playlist"), extra);
        if (self)
            emit self->opened(playlist.id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self)
        self->setOpening(false);
    if (failure)
        std::rethrow_exception(failure);
}

QVariantMap PlaylistsModel::prepareMenu(int row)
{
    if (row < 0 || row >= count())
        return {{QStringLiteral("menu"), -1}, {QStringLiteral("entries"), QVariantList()}};
    auto *provider = new PlaylistMenuProvider(m_rows.at(row).playlist, m_store, this);
    QVariantList entries;
    for (const QVariant &item : provider->popupMenuItems()) {
        const QVariantMap map = item.toMap();
        entries << QVariantMap{{QStringLiteral("value"), map.value(QStringLiteral("value"))},
                               {QStringLiteral("text"), map.value(QStringLiteral("label"))},
                               {QStringLiteral("icon"), map.value(QStringLiteral("icon"))}};
    }
    const int menu = m_nextMenu++;
    m_menus.insert(menu, provider);
    connect(provider, &PlaylistMenuProvider::finished, provider, &QObject::deleteLater);
    return {{QStringLiteral("menu"), menu}, {QStringLiteral("entries"), entries}};
}

void PlaylistsModel::choose(int menu, const QVariant &value)
{
    const QPointer<PlaylistMenuProvider> provider = m_menus.take(menu);
    if (provider)
        provider->handlePopupMenuAction(value);
}

PlaylistMenuProvider *PlaylistsModel::provider(int menu) const
{
    return m_menus.value(menu).data();
}
