/*
 * Serves one album to its page: header texts, cover, colours, track rows and the actions over
 * them. Content arrives through setExtra, which hands a route's data to setAlbum, and the tracks
 * then pass through replaceTracks, which resets the rows and updates the actions' menu. A new
 * library snapshot starts reload, which goes through replaceTracks again and takes the page off
 * the router when no track is left. Because reading is asynchronous, the code after each wait
 * first checks that the model still exists and still shows the same album.
 */
#include "app/ui/media_library/albums/screen/album_screen_model.h"

#include "app/core/media_library/application_media_library.h"
#include "app/core/media_player/media_player.h"
#include "app/localization/localization.h"
#include "app/mappers/track_mappers.h"
#include "app/state/selection.h"
#include "app/ui/media_library/library_navigation.h"
#include "app/ui/media_library/track_menu_provider.h"
#include "app/ui/media_library/tracks/tracks_table.h"
#include "app/ui/router/route_extras.h"
#include "app/ui/router/router.h"
#include "app/utils/covers/cover_resolver.h"
#include "app/utils/library_chrome/track_menu_providers.h"
#include "platform/async.h"

#include <array>

using medialibrary::Album;
using medialibrary::Track;

namespace {
// The label is a pointer to a member, not a string, so actionLabel reads the text from
// Localization at the time of the call and follows a language change.
struct PageAction
{
    const char *icon;
    QString Values::*label;
    TracksMenuProvider::Action action;
};
// Callers index this table by number, so its order must match the Action enum: 0 is playNow and 4
// is delete_.
const std::array<PageAction, AlbumScreenModel::actionCount> &pageActions()
{
    static const std::array<PageAction, AlbumScreenModel::actionCount> table = {{
        {"play_arrow", &Values::PLAY_NOW, TracksMenuProvider::Action::playAll},
        {"shuffle", &Values::SHUFFLE, TracksMenuProvider::Action::shuffle},
        {"playlist_play", &Values::PLAY_NEXT, TracksMenuProvider::Action::playNext},
        {"playlist_add_check", &Values::ADD_TO_NOW_PLAYING, TracksMenuProvider::Action::addToNowPlaying},
        {"delete", &Values::DELETE, TracksMenuProvider::Action::delete_},
    }};
    return table;
}
} // namespace

AlbumScreenModel::AlbumScreenModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_tracksMenu(new TracksMenuProvider(this))
    , m_alive(std::make_shared<bool>(true))
{
    // Without an initialized library at construction the model is never connected to it, and later
    // library changes do not reach it. Taking the current snapshot as seen means only a later one
    // causes a reading.
    if (ApplicationMediaLibrary::isInitialized()) {
        ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
        m_seen = library.snapshot();
        connect(&library, &ApplicationMediaLibrary::changed, this, &AlbumScreenModel::libraryChanged);
    }
    connect(&Localization::instance(), &Localization::changed, this, &AlbumScreenModel::textsChanged);
    connect(&CoverResolver::instance(), &CoverResolver::revisionChanged, this, &AlbumScreenModel::coverChanged);
}

// Tells a reload that is still waiting to stop. QPointer is cleared only in QObject's destructor,
// which runs after this one, so the flag covers the time between.
AlbumScreenModel::~AlbumScreenModel()
{
    *m_alive = false;
}

QObject *AlbumScreenModel::extra() const
{
    return m_extra.data();
}

void AlbumScreenModel::setExtra(QObject *extra)
{
    // An object of another type becomes null here and is handled as no extra.
    auto *albumExtra = qobject_cast<AlbumPathExtra *>(extra);
    if (albumExtra == m_extra && albumExtra)
        return;
    // The route ended while the page still shows (it shrinks back into its
    // tile or fades out): what it showed stays until the view goes.
    if (!albumExtra && m_fromRoute)
        return;
    // m_extra turns null by itself when the route's extra is destroyed, while m_fromRoute stays
    // true. That is why the check above asks the flag and not the pointer.
    m_extra = albumExtra;
    m_fromRoute = albumExtra != nullptr;
    if (albumExtra)
        setAlbum(albumExtra->album, albumExtra->tracks, albumExtra->palette);
    else
        setAlbum({}, {}, std::nullopt);
}

void AlbumScreenModel::setAlbum(Album album, QList<Track> tracks, std::optional<QList<QColor>> palette)
{
    // The album and palette are stored before replaceTracks because that already emits signals,
    // and a listener reading the subtitle then must find the new album. Clearing m_popped lets the
    // new album report being emptied once more.
    m_album = std::move(album);
    m_palette = std::move(palette);
    m_popped = false;
    replaceTracks(std::move(tracks));
    emit extraChanged();
    emit textsChanged();
    emit coverChanged();
}

void AlbumScreenModel::replaceTracks(QList<Track> tracks)
{
    const int before = count();
    beginResetModel();
    m_tracks = std::move(tracks);
    endResetModel();
    m_tracksMenu->setTracks(m_tracks);
    if (count() != before)
        emit countChanged();
    emit textsChanged();
}

QString AlbumScreenModel::title() const
{
    return m_album.album().isEmpty() ? QStringLiteral("Unknown Album") : m_album.album();
}

QString AlbumScreenModel::desktopSubtitle() const
{
    const Localization &texts = Localization::instance();
    const QString artist = m_album.albumArtist().isEmpty() ? QStringLiteral("Unknown Artist") : m_album.albumArtist();
    const QString year = m_album.year() == 0 ? QStringLiteral("Unknown Year") : QString::number(m_album.year());
    // The placeholder in the localized text is the letter N with its quotation marks, and both are
    // replaced: with four tracks, "N" tracks becomes 4 tracks.
    const QString tracks = count() == 1 ? texts.ONE_TRACK
                                        : QString(texts.N_TRACKS).replace(QStringLiteral("\"N\""), QString::number(count()));
    return artist + QLatin1Char('\n') + year + QLatin1Char('\n') + tracks;
}

QString AlbumScreenModel::mobileSubtitle() const
{
    // Joining only the known parts leaves no blank line: without an artist, the year 2001 gives
    // just "2001".
    QStringList lines;
    if (!m_album.albumArtist().isEmpty())
        lines << m_album.albumArtist();
    if (m_album.year() != 0)
        lines << QString::number(m_album.year());
    return lines.join(QLatin1Char('\n'));
}

QVariant AlbumScreenModel::palette() const
{
    if (!m_palette || m_palette->isEmpty())
        return {};
    QVariantList colors;
    for (const QColor &color : *m_palette)
        colors << QVariant::fromValue(color);
    return colors;
}

QString AlbumScreenModel::cover() const
{
    // An album set directly through setAlbum has no extra but still gets its cover, as long as it
    // differs from a default Album.
    if (!m_extra && m_album == Album())
        return {};
    return CoverResolver::instance().cover(&m_album);
}

int AlbumScreenModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant AlbumScreenModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return {};
    const Track &track = m_tracks.at(index.row());
    switch (role) {
    case KeyRole:
        // The key is the position, not the track: after row 1 is removed, the track from row 2 has
        // key "1".
        return QString::number(index.row());
    case NumberRole:
        // A track without a number shows 1.
        return track.trackNumber() == 0 ? qint64(1) : track.trackNumber();
    case TitleRole:
        return TrackMappers::toTitleTappableText(track).toVariant();
    case ArtistsRole:
        return TrackMappers::toArtistsTappableText(track).toVariant();
    case UriRole:
        return track.uri();
    case TitleTextRole:
    case Qt::DisplayRole:
        return track.title();
    default:
        return {};
    }
}

QHash<int, QByteArray> AlbumScreenModel::roleNames() const
{
    return {{KeyRole, "key"},       {NumberRole, "number"}, {TitleRole, "title"},
            {ArtistsRole, "artists"}, {UriRole, "uri"},       {TitleTextRole, "titleText"}};
}

QString AlbumScreenModel::actionIcon(int action)
{
    return action >= 0 && action < actionCount ? QString::fromLatin1(pageActions()[action].icon) : QString();
}

QString AlbumScreenModel::actionLabel(int action)
{
    return action >= 0 && action < actionCount ? Localization::instance().*(pageActions()[action].label) : QString();
}

void AlbumScreenModel::runAction(int action)
{
    if (action < 0 || action >= actionCount)
        return;
    // The provider is also handed out through tracksMenu, so it gets the shown tracks again right
    // before the action.
    m_tracksMenu->setTracks(m_tracks);
    m_tracksMenu->handlePopupMenuAction(int(pageActions()[action].action));
}

void AlbumScreenModel::openRow(int row)
{
    platform::runDetached(open(row), QStringLiteral("AlbumScreen: opening a track"));
}

QCoro::Task<> AlbumScreenModel::open(int row)
{
    auto open = [](QList<Playable> playables, qint64 index) -> QCoro::Task<> {
        MediaPlayer::OpenOptions options;
        options.index = index;
        co_await MediaPlayer::instance().open(std::move(playables), options);
    };
    // Works on a copy, since a reload may replace m_tracks while the opening is still waiting.
    QList<Track> tracks = m_tracks;
    co_await tracks_table::openRow(std::move(tracks), row, true, open);
}

void AlbumScreenModel::prepareTrackMenu(QObject *provider, int row) const
{
    auto *menu = qobject_cast<TrackMenuProvider *>(provider);
    if (menu && row >= 0 && row < count())
        menu->setTrack(m_tracks.at(row));
}

bool AlbumScreenModel::isSelected(int row) const
{
    // Selection goes by uri, so rows that share one are selected together.
    return row >= 0 && row < count() && Selection::instance().contains(m_tracks.at(row).uri());
}

void AlbumScreenModel::setSelected(int row, bool selected)
{
    if (row < 0 || row >= count())
        return;
    Selection &selection = Selection::instance();
    const Track &track = m_tracks.at(row);
    if (selected) {
        // The list is copied, extended and set as a whole. A track already selected is not
        // appended, so selecting it twice leaves no duplicate.
        QList<Track> next = selection.tracks();
        if (!selection.contains(track.uri()))
            next.append(track);
        selection.set(next);
    } else {
        selection.unselect(track.uri());
    }
}

void AlbumScreenModel::libraryChanged()
{
    ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
    // Progress reports change nothing of the lists.
    if (library.snapshot() == m_seen)
        return;
    // Holding the seen snapshot also keeps its address from being reused, so comparing pointers
    // reliably detects a new one.
    m_seen = library.snapshot();
    // One reading runs at a time. Three changes during a reading only set the flag and lead to a
    // single further pass.
    if (m_reading) {
        m_readAgain = true;
        return;
    }
    // The model is passed as a parameter, not captured: parameters live in the coroutine's frame,
    // while the lambda itself is gone once this method returns.
    auto task = [](QPointer<AlbumScreenModel> self) -> QCoro::Task<> {
        while (self) {
            self->m_reading = true;
            // Cleared before the reading, so that a change arriving during it is not lost.
            self->m_readAgain = false;
            co_await self->reload();
            if (!self)
                co_return;
            self->m_reading = false;
            if (!self->m_readAgain)
                break;
        }
    };
    platform::runDetached(task(QPointer<AlbumScreenModel>(this)), QStringLiteral("AlbumScreen: reading the album"));
}

QCoro::Task<> AlbumScreenModel::reload()
{
    if (!ApplicationMediaLibrary::isInitialized() || (!m_extra && m_album == Album()))
        co_return;
    QPointer<AlbumScreenModel> self(this);
    const std::shared_ptr<bool> alive = m_alive;
    Album album = m_album;
    QList<Track> tracks = co_await ApplicationMediaLibrary::instance().tracksFromAlbum(album);
    // The order matters: m_album may be touched only once the model is known to exist. If the page
    // took another album meanwhile, the result belongs to the old one and is dropped.
    if (!self || !*alive || !(album == m_album))
        co_return;
    replaceTracks(std::move(tracks));
    if (m_tracks.isEmpty())
        popIfShown();
}

// Acts once per setAlbum: a second reading that again finds no tracks neither removes a route nor
// emits emptied.
void AlbumScreenModel::popIfShown()
{
    if (m_popped)
        return;
    m_popped = true;
    // Only this album's own page leaves; whatever the user is looking at
    // above or below it stays.
    if (m_extra)
        Router::instance().removeWithExtra(m_extra.data());
    emit emptied();
}
