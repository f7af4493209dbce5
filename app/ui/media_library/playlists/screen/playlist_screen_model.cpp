/*
 * Backs the page of one playlist: keeps a copy of the playlist and its entries, serves the entries
 * as rows and turns taps, page actions and row menus into player or menu work. Content comes in
 * through setExtra() or setPlaylist(); later store and library signals reach changed(), which
 * starts reload(), and replaceEntries() swaps the rows. Playback copies the entries, maps them to
 * playables and hands the player those that resolved. After its wait reload() checks that the
 * model and its playlist are still the ones it started with.
 */
#include "app/ui/media_library/playlists/screen/playlist_screen_model.h"

#include "app/core/media_library/application_media_library.h"
#include "app/core/media_player/media_player.h"
#include "app/localization/localization.h"
#include "app/mappers/playlist_entry_mappers.h"
#include "app/ui/media_library/library_navigation.h"
#include "app/ui/media_library/playlists/playlist_menu_providers.h"
#include "app/ui/router/router.h"
#include "app/utils/covers/cover_resolver.h"
#include "app/utils/library_chrome/track_menu_providers.h"
#include "layouts/src/widgets/tappable_text_data.h"
#include "medialibrary/playlists/playlists.h"
#include "platform/async.h"

#include <QVariantMap>

#include <array>

using medialibrary::Playlist;
using medialibrary::PlaylistEntry;
using medialibrary::Playlists;

namespace {
struct PageAction
{
    const char *icon;
    QString Values::*label;
};
// The rows follow the order of PlaylistScreenModel::Action, because one number indexes this table
// and is cast to Action in run(): 1 is the shuffle icon and Action::shuffle. Reordering one alone
// would pair a label with another action.
const std::array<PageAction, PlaylistScreenModel::actionCount> &pageActions()
{
    static const std::array<PageAction, PlaylistScreenModel::actionCount> table = {{
        {"play_arrow", &Values::PLAY_NOW},
        {"shuffle", &Values::SHUFFLE},
        {"playlist_play", &Values::PLAY_NEXT},
        {"playlist_add_check", &Values::ADD_TO_NOW_PLAYING},
    }};
    return table;
}

// The prefix keeps hashes and plain addresses apart: hash 9f at /m/a.mp3 gives h:9f|/m/a.mp3, the
// same address without a hash u:/m/a.mp3. A missing address counts as an empty one.
QString entryKey(const PlaylistEntry &entry)
{
    // Two files of one hash are two entries: the address tells them apart.
    return entry.hash ? QStringLiteral("h:") + *entry.hash + QLatin1Char('|') + entry.uri.value_or(QString())
                      : QStringLiteral("u:") + entry.uri.value_or(QString());
}
} // namespace

PlaylistScreenModel::PlaylistScreenModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_alive(std::make_shared<bool>(true))
{
    // Recording the current snapshot lets changed() ignore a signal that brings neither a new
    // snapshot nor a new store revision.
    if (ApplicationMediaLibrary::isInitialized()) {
        ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
        m_seenSnapshot = library.snapshot();
        connect(&library, &ApplicationMediaLibrary::changed, this, &PlaylistScreenModel::changed);
    }
    connect(&Localization::instance(), &Localization::changed, this, &PlaylistScreenModel::textsChanged);
    connect(&CoverResolver::instance(), &CoverResolver::revisionChanged, this, &PlaylistScreenModel::coversChanged);
}

// Clears the flag that a waiting reload() shares. A QPointer turns null in the QObject destructor,
// which runs after this one, so the flag tells of the model's end earlier.
PlaylistScreenModel::~PlaylistScreenModel()
{
    *m_alive = false;
}

Playlists *PlaylistScreenModel::store() const
{
    return m_store ? m_store : applicationPlaylists();
}

QObject *PlaylistScreenModel::extra() const
{
    return m_extra.data();
}

// An object of another type casts to null and counts as no playlist. Setting the same extra again
// is ignored, so entries read since then are not put back to the older ones it carries.
void PlaylistScreenModel::setExtra(QObject *extra)
{
    auto *playlistExtra = qobject_cast<PlaylistPathExtra *>(extra);
    if (playlistExtra == m_extra && playlistExtra)
        return;
    // The route ended while the page still shows (it shrinks back into its
    // tile or fades out): what it showed stays until the view goes.
    if (!playlistExtra && m_fromRoute)
        return;
    m_extra = playlistExtra;
    m_fromRoute = playlistExtra != nullptr;
    if (playlistExtra)
        setPlaylist(playlistExtra->playlist, playlistExtra->entries, playlistExtra->palette);
    else
        setPlaylist({}, {}, std::nullopt);
}

// Also re-arms popIfShown() for the new playlist. The store's revision is recorded, so these
// entries count as current until the revision or the library snapshot moves on.
void PlaylistScreenModel::setPlaylist(Playlist playlist, QList<PlaylistEntry> entries,
                                      std::optional<QList<QColor>> palette)
{
    m_playlist = std::move(playlist);
    m_palette = std::move(palette);
    m_popped = false;
    if (const Playlists *playlists = store())
        m_seenRevision = playlists->revision();
    replaceEntries(std::move(entries));
    emit extraChanged();
    emit textsChanged();
}

// Count and covers are taken before the reset because their signals go out just when the values
// differ: five entries becoming four announce a count, but no covers if the first three resolve as
// before.
void PlaylistScreenModel::replaceEntries(QList<PlaylistEntry> entries)
{
    const int before = count();
    const QStringList coversBefore = covers();
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
    if (count() != before)
        emit countChanged();
    emit textsChanged();
    if (covers() != coversBefore)
        emit coversChanged();
}

QString PlaylistScreenModel::title() const
{
    const Playlists *playlists = store();
    return playlists ? PlaylistTexts::title(*playlists, m_playlist) : m_playlist.name;
}

QString PlaylistScreenModel::subtitle() const
{
    return PlaylistTexts::count(count());
}

QVariant PlaylistScreenModel::palette() const
{
    if (!m_palette || m_palette->isEmpty())
        return {};
    QVariantList colors;
    for (const QColor &color : *m_palette)
        colors << QVariant::fromValue(color);
    return colors;
}

// The addresses are resolved anew on each call, which is why the resolver's revisionChanged is
// wired to coversChanged. Two entries give two addresses.
QStringList PlaylistScreenModel::covers() const
{
    QStringList addresses;
    for (qsizetype i = 0; i < m_entries.size() && i < 3; ++i)
        addresses << CoverResolver::instance().cover(nullptr, &m_entries.at(i));
    return addresses;
}

int PlaylistScreenModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant PlaylistScreenModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return {};
    const PlaylistEntry &entry = m_entries.at(index.row());
    switch (role) {
    case KeyRole:
        return entryKey(entry);
    case NumberRole:
        return QString::number(index.row() + 1);
    case TitleRole:
    case Qt::DisplayRole:
        return entry.title;
    case TitleTextRole:
        return TappableTextData{{{entry.title, {}}}, std::nullopt}.toVariant();
    default:
        return {};
    }
}

QHash<int, QByteArray> PlaylistScreenModel::roleNames() const
{
    return {{KeyRole, "key"}, {NumberRole, "number"}, {TitleRole, "title"}, {TitleTextRole, "titleText"}};
}

QString PlaylistScreenModel::actionIcon(int action)
{
    return action >= 0 && action < actionCount ? QString::fromLatin1(pageActions()[action].icon) : QString();
}

QString PlaylistScreenModel::actionLabel(int action)
{
    return action >= 0 && action < actionCount ? Localization::instance().*(pageActions()[action].label) : QString();
}

void PlaylistScreenModel::runAction(int action)
{
    if (action < 0 || action >= actionCount)
        return;
    platform::runDetached(run(action), QStringLiteral("PlaylistScreen: %1").arg(actionLabel(action)));
}

QCoro::Task<> PlaylistScreenModel::run(int action)
{
    Playlists *playlists = store();
    if (!playlists || action < 0 || action >= actionCount)
        co_return;
    // The copy fixes what is played, as a reload may replace the rows while the mapping waits.
    // After that wait the code uses its locals and the player, not the model's members.
    QList<PlaylistEntry> entries = m_entries;
    const QList<std::optional<Playable>> mapped = co_await PlaylistEntryMappers::toPlayables(*playlists, entries);
    QList<Playable> items;
    for (const std::optional<Playable> &playable : mapped) {
        if (playable)
            items.append(*playable);
    }
    if (items.isEmpty())
        co_return;
    MediaPlayer &player = MediaPlayer::instance();
    switch (Action(action)) {
    case Action::playNow:
        co_await player.open(std::move(items));
        break;
    case Action::shuffle: {
        MediaPlayer::OpenOptions options;
        options.shuffle = true;
        co_await player.open(std::move(items), options);
        break;
    }
    case Action::playNext:
        co_await TrackMenus::playNextPlayables(player, std::move(items));
        break;
    case Action::addToNowPlaying:
        co_await TrackMenus::addPlayablesToNowPlaying(player, std::move(items));
        break;
    }
}

void PlaylistScreenModel::openRow(int row)
{
    platform::runDetached(open(row), QStringLiteral("PlaylistScreen: opening an entry"));
}

QCoro::Task<> PlaylistScreenModel::open(int row)
{
    Playlists *playlists = store();
    if (!playlists || row < 0 || row >= count())
        co_return;
    QList<PlaylistEntry> entries = m_entries;
    const PlaylistEntry tapped = entries.at(row);
    const QList<std::optional<Playable>> mapped = co_await PlaylistEntryMappers::toPlayables(*playlists, entries);
    if (!mapped.value(row)) {
        // The entry names nothing the library holds any more: say which.
        co_await TrackMenus::showMessage(Localization::instance().ERROR, tapped.title);
        co_return;
    }
    // The tapped entry's place among the entries that still resolve.
    QList<Playable> items;
    // Counting the resolved entries before the tapped one gives its new place: with A and C kept
    // and B gone, row 2 finds one item in the list and starts at index 1.
    qint64 index = 0;
    for (qsizetype i = 0; i < mapped.size(); ++i) {
        if (!mapped.at(i))
            continue;
        if (i == row)
            index = items.size();
        items.append(*mapped.at(i));
    }
    MediaPlayer::OpenOptions options;
    options.index = index;
    co_await MediaPlayer::instance().open(std::move(items), options);
}

// A menu left unanswered is dropped first. A row out of range leaves no provider behind, so a
// choice that follows does nothing.
QVariantList PlaylistScreenModel::prepareEntryMenu(int row)
{
    if (m_entryMenu)
        m_entryMenu->deleteLater();
    m_entryMenu = nullptr;
    if (row < 0 || row >= count())
        return {};
    m_entryMenu = new PlaylistEntryMenuProvider(m_playlist, m_entries.at(row), m_store, this);
    QVariantList entries;
    for (const QVariant &item : PlaylistEntryMenuProvider::popupMenuItems()) {
        const QVariantMap map = item.toMap();
        entries << QVariantMap{{QStringLiteral("value"), map.value(QStringLiteral("value"))},
                               {QStringLiteral("text"), map.value(QStringLiteral("label"))},
                               {QStringLiteral("icon"), map.value(QStringLiteral("icon"))}};
    }
    return entries;
}

// Letting go of the provider before it acts keeps a later prepareEntryMenu() from deleting it
// while its question is open. The connection comes first so that a finish sent during the call
// still deletes it.
void PlaylistScreenModel::chooseEntryMenu(const QVariant &value)
{
    PlaylistEntryMenuProvider *provider = m_entryMenu;
    m_entryMenu = nullptr;
    if (!provider)
        return;
    connect(provider, &PlaylistEntryMenuProvider::finished, provider, &QObject::deleteLater);
    provider->handlePopupMenuAction(value);
}

// Runs one reading at a time. Signals arriving meanwhile set m_readAgain, so three changes during
// one reading cost a single extra pass.
void PlaylistScreenModel::changed()
{
    const Playlists *playlists = store();
    if (!playlists || (!m_extra && m_playlist.id < 0))
        return;
    const auto snapshot = ApplicationMediaLibrary::instance().snapshot();
    if (playlists->revision() == m_seenRevision && snapshot == m_seenSnapshot)
        return;
    m_seenRevision = playlists->revision();
    m_seenSnapshot = snapshot;
    if (m_reading) {
        m_readAgain = true;
        return;
    }
    // The pointer is a parameter, not a capture: parameters are kept in the coroutine's frame,
    // while captures would go with the lambda object when this method returns.
    auto task = [](QPointer<PlaylistScreenModel> self) -> QCoro::Task<> {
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
    platform::runDetached(task(QPointer<PlaylistScreenModel>(this)), QStringLiteral("PlaylistScreen: reading"));
}

QCoro::Task<> PlaylistScreenModel::reload()
{
    Playlists *playlists = store();
    if (!playlists || m_playlist.id < 0)
        co_return;
    const std::optional<Playlist> current = playlists->playlistById(m_playlist.id);
    if (!current) {
        popIfShown();
        co_return;
    }
    QPointer<PlaylistScreenModel> self(this);
    const std::shared_ptr<bool> alive = m_alive;
    // Another playlist can be set during the wait; the ids then differ and the entries read for
    // the old one are dropped.
    const qint64 id = m_playlist.id;
    QList<PlaylistEntry> entries = co_await playlists->playlistEntries(*current);
    if (!self || !*alive || m_playlist.id != id)
        co_return;
    if (!(m_playlist == *current)) {
        m_playlist = *current;
        emit textsChanged();
    }
    // Equal entries cause no model reset, so views are not rebuilt when a library change left this
    // playlist alone.
    if (entries != m_entries)
        replaceEntries(std::move(entries));
}

// Acts once per setPlaylist(), however many changes find the playlist gone. Content set directly
// has no extra, so no route is removed and just the signal goes out.
void PlaylistScreenModel::popIfShown()
{
    if (m_popped)
        return;
    m_popped = true;
    // Only this playlist's page leaves; whatever the user is looking at above
    // or below it stays.
    if (m_extra)
        Router::instance().removeWithExtra(m_extra.data());
    emit removed();
}
