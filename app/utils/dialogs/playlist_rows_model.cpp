/*
 * Keeps a list model of playlist rows in step with a playlist store. Change signals lead to
 * changed(), which ignores those that bring no new store revision or library snapshot and lets its
 * own readings run one after another. A reading, reload(), takes the names first through
 * takeList(), then awaits the summaries and fills in counts and newest entries. data() composes
 * texts and covers on request, so a new language or cover needs a dataChanged but no new reading.
 */
#include "app/utils/dialogs/playlist_rows_model.h"

#include "app/core/media_library/application_media_library.h"
#include "app/localization/localization.h"
#include "app/utils/covers/cover_resolver.h"
#include "app/utils/dialogs/dialogs.h"
#include "medialibrary/playlists/playlists.h"
#include "platform/async.h"

using medialibrary::Playlist;
using medialibrary::PlaylistEntry;
using medialibrary::Playlists;

namespace PlaylistTexts {

QString title(const Playlists &store, const Playlist &playlist)
{
    const Localization &texts = Localization::instance();
    if (store.isLiked(playlist))
        return texts.LIKED_SONGS;
    if (store.isHistory(playlist))
        return texts.HISTORY;
    return playlist.name;
}

// One track has a text of its own; zero goes through the counted text, as "0" in place of N.
QString count(qsizetype count)
{
    const Localization &texts = Localization::instance();
    if (count == 1)
        return texts.ONE_TRACK;
    return StringExtensions::fillPlaceholders(texts.N_TRACKS, {{QStringLiteral("N"), QString::number(count)}});
}

} // namespace PlaylistTexts

Playlists *applicationPlaylists()
{
    if (!ApplicationMediaLibrary::isInitialized())
        return nullptr;
    return &ApplicationMediaLibrary::instance().playlists();
}

PlaylistRowsModel::PlaylistRowsModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_alive(std::make_shared<bool>(true))
{
    // The empty check matters: without rows the range would run from row 0 to row -1.
    connect(&Localization::instance(), &Localization::changed, this, [this] {
        if (!m_rows.isEmpty())
            emit dataChanged(index(0), index(count() - 1), {TitleRole, SubtitleRole});
    });
    connect(&CoverResolver::instance(), &CoverResolver::revisionChanged, this, [this] {
        if (!m_rows.isEmpty())
            emit dataChanged(index(0), index(count() - 1), {CoversRole});
    });
}

// A suspended reload() holds its own share of the flag, so it can still read it after the model is
// gone.
PlaylistRowsModel::~PlaylistRowsModel()
{
    *m_alive = false;
}

// A store given by setStore() wins over the dialogs' source, which wins over the application's
// library. The source is asked anew at each call, so callers must expect null.
Playlists *PlaylistRowsModel::store() const
{
    if (m_store)
        return m_store;
    if (m_storeSource)
        return m_storeSource();
    return m_followApplication ? applicationPlaylists() : nullptr;
}

// A call before the library exists changes nothing and leaves the flag unset, so a later call can
// still succeed; once connected, further calls do nothing.
void PlaylistRowsModel::followApplicationLibrary()
{
    if (m_followApplication || !ApplicationMediaLibrary::isInitialized())
        return;
    m_followApplication = true;
    connect(&ApplicationMediaLibrary::instance(), &ApplicationMediaLibrary::changed, this, &PlaylistRowsModel::changed);
    m_seenSnapshot = ApplicationMediaLibrary::instance().snapshot();
    changed();
}

void PlaylistRowsModel::followDialogs()
{
    if (m_storeSource)
        return;
    m_storeSource = [] { return Dialogs::instance().playlists(); };
    connect(&Dialogs::instance(), &Dialogs::playlistsChanged, this, &PlaylistRowsModel::changed);
    changed();
}

void PlaylistRowsModel::setStore(Playlists *store)
{
    m_store = store;
}

Playlist PlaylistRowsModel::playlist(int row) const
{
    return row >= 0 && row < count() ? m_rows.at(row).playlist : Playlist();
}

bool PlaylistRowsModel::rowLoaded(int row) const
{
    return row >= 0 && row < count() && m_rows.at(row).loaded;
}

// When the application is not followed, the snapshot is null and the revision decides alone.
void PlaylistRowsModel::changed()
{
    const Playlists *playlists = store();
    if (!playlists)
        return;
    // Progress reports of a scan change neither the store nor the lists.
    const auto snapshot = m_followApplication ? ApplicationMediaLibrary::instance().snapshot() : nullptr;
    // The store's revision is 0 until its first read: a model made before
    // then reads again when that read arrives.
    if (m_seenRevision && playlists->revision() == *m_seenRevision && snapshot == m_seenSnapshot)
        return;
    m_seenRevision = playlists->revision();
    m_seenSnapshot = snapshot;
    // Changes during a reading merge into one further pass. They are already noted as seen above,
    // so m_readAgain is what keeps them from being lost.
    if (m_reading) {
        m_readAgain = true;
        return;
    }
    // The lambda captures nothing because it is gone once changed() returns; the pointer lives on
    // as the coroutine's parameter.
    auto task = [](QPointer<PlaylistRowsModel> self) -> QCoro::Task<> {
        while (self) {
            self->m_reading = true;
            // Cleared before the await, so that a change arriving while reload() is suspended sets
            // it again.
            self->m_readAgain = false;
            co_await self->reload();
            if (!self)
                co_return;
            self->m_reading = false;
            if (!self->m_readAgain)
                break;
        }
    };
    platform::runDetached(task(QPointer<PlaylistRowsModel>(this)), QStringLiteral("PlaylistRowsModel: reading"));
}

void PlaylistRowsModel::takeList()
{
    const Playlists *playlists = store();
    const QList<Playlist> list = playlists ? playlists->playlists() : QList<Playlist>();
    bool sameIds = list.size() == m_rows.size();
    for (qsizetype i = 0; sameIds && i < list.size(); ++i)
        sameIds = list.at(i).id == m_rows.at(i).playlist.id;
    // With the same ids in the same order, only rows whose playlist differs are announced. Ids 1,
    // 2, 3 becoming 1, 3, 2 take the reset below.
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
        // A playlist not known before gets a default row, unloaded, and so shows no count yet.
        Row row = known.value(playlist.id);
        row.playlist = playlist;
        m_rows.append(row);
    }
    endResetModel();
    if (count() != before)
        emit countChanged();
}

QCoro::Task<> PlaylistRowsModel::reload()
{
    Playlists *playlists = store();
    if (!playlists)
        co_return;
    takeList();
    QPointer<PlaylistRowsModel> self(this);
    const std::shared_ptr<bool> alive = m_alive;
    const QHash<qint64, Playlists::Summary> summaries = co_await playlists->summaries(3);
    // The model may have been destroyed during the await, so no member may be touched before this
    // check.
    if (!self || !*alive)
        co_return;
    // The list may have changed meanwhile: rows are matched by id.
    takeList();
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        Row &row = m_rows[i];
        const Playlists::Summary summary = summaries.value(row.playlist.id);
        // Rows whose summary is unchanged stay silent, which spares views from asking for their
        // covers again.
        if (row.loaded && row.count == summary.count && row.newest == summary.newest)
            continue;
        row.loaded = true;
        row.count = summary.count;
        row.newest = summary.newest;
        emit dataChanged(index(int(i)), index(int(i)), {SubtitleRole, LoadedRole, EntryCountRole, CoversRole});
    }
    // Set once and not taken back: a playlist added later reports its own state through
    // LoadedRole.
    if (!m_loaded) {
        m_loaded = true;
        emit loadedChanged();
    }
}

int PlaylistRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant PlaylistRowsModel::data(const QModelIndex &index, int role) const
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
    // Empty until the summary is in, so that an unread playlist is not shown as having zero
    // tracks.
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

QHash<int, QByteArray> PlaylistRowsModel::roleNames() const
{
    return {{KeyRole, "key"},       {PlaylistIdRole, "playlistId"}, {TitleRole, "title"}, {SubtitleRole, "subtitle"},
            {LoadedRole, "loaded"}, {EntryCountRole, "entryCount"}, {CoversRole, "covers"}};
}
