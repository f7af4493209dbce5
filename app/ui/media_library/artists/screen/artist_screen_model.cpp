/*
 * Holds what the artist page shows: one artist with its tracks, albums and optional palette, plus
 * the actions that change the artist's picture. Data enters through setExtra, which hands it to
 * setArtist, and readAgain later replaces tracks and albums from the library for the same artist.
 * Texts and cover are computed on each read, so signals from the localization, the cover resolver
 * and the picture notifier are enough to refresh them. Picture actions all pass through
 * runPicture, which keeps the busy count and reports the outcome. Since the model can be destroyed
 * during an await, its coroutines hold a QPointer to it where they touch members afterwards.
 */
#include "app/ui/media_library/artists/screen/artist_screen_model.h"

#include "app/core/media_library/application_media_library.h"
#include "app/extensions/library_item_extensions.h"
#include "app/localization/localization.h"
#include "app/utils/covers/cover_resolver.h"
#include "app/utils/dialogs/dialogs.h"
#include "platform/async.h"

using medialibrary::Album;
using medialibrary::Artist;
using medialibrary::Track;
using Outcome = ArtistImageNotifier::Outcome;

// Passed to the file picker in edit(). The extension alone does not settle it: setFile can still
// answer notAnImage or tooLarge for a picked file.
const QStringList ArtistScreenModel::pictureExtensions = {
    QStringLiteral("JPG"), QStringLiteral("JPEG"), QStringLiteral("PNG"), QStringLiteral("WEBP"), QStringLiteral("GIF"),
    QStringLiteral("BMP"), QStringLiteral("TIF"),  QStringLiteral("TIFF"), QStringLiteral("TGA"),
};

ArtistScreenModel::ArtistScreenModel(QObject *parent)
    : TracksPageModel(parent)
{
    connect(&Localization::instance(), &Localization::changed, this, &ArtistScreenModel::textsChanged);
    connect(this, &TracksPageModel::tracksChanged, this, &ArtistScreenModel::textsChanged);
    connect(&CoverResolver::instance(), &CoverResolver::revisionChanged, this, &ArtistScreenModel::coverChanged);
    // Checked once, at construction: these two connections exist only if the notifier was
    // initialized before this model was created.
    if (ArtistImageNotifier::isInitialized()) {
        ArtistImageNotifier &pictures = ArtistImageNotifier::instance();
        connect(&pictures, &ArtistImageNotifier::keyChanged, this, &ArtistScreenModel::coverChanged);
        connect(&pictures, &ArtistImageNotifier::enabledChanged, this, &ArtistScreenModel::picturesEnabledChanged);
    }
}

QObject *ArtistScreenModel::extra() const
{
    return m_extra.data();
}

void ArtistScreenModel::setExtra(QObject *extra)
{
    // An object of another type casts to null and is handled like a missing extra.
    auto *artistExtra = qobject_cast<ArtistPathExtra *>(extra);
    if (artistExtra == m_extra && artistExtra)
        return;
    // The route ended while the page still shows (it shrinks back into its
    // tile or fades out): what it showed stays until the view goes.
    if (!artistExtra && m_set)
        return;
    m_extra = artistExtra;
    // The empty branch is reached only while no artist has been set, because the return above
    // keeps a shown artist in place.
    if (artistExtra)
        setArtist(artistExtra->artist, artistExtra->tracks, artistExtra->albums, artistExtra->palette);
    else
        setArtist({}, {}, {}, std::nullopt);
    // setArtist turns m_set on even for empty data, so the flag is put right here after the call.
    m_set = artistExtra != nullptr;
}

// Stores all the new values before the first signal, so a slot that reads back sees one artist's
// data. The albums go in ahead of replaceTracks because the subtitle, read again on tracksChanged,
// counts both.
void ArtistScreenModel::setArtist(Artist artist, QList<Track> tracks, QList<Album> albums,
                                  std::optional<QList<QColor>> palette)
{
    m_artist = std::move(artist);
    m_palette = std::move(palette);
    m_albums = std::move(albums);
    m_set = true;
    resetPopped();
    ++m_albumsRevision;
    replaceTracks(std::move(tracks));
    emit albumsChanged();
    emit extraChanged();
    emit coverChanged();
}

bool ArtistScreenModel::hasItem() const
{
    return m_set;
}

QString ArtistScreenModel::title() const
{
    return m_artist.artist().isEmpty() ? QStringLiteral("Unknown Artist") : m_artist.artist();
}

// The case of one album and one track must come first, or the albums == 1 test would catch it.
// Examples: 1 and 12 gives ONE_ALBUM_N_TRACKS with N = 12; 3 and 1 gives N_ALBUMS_ONE_TRACK with N
// = 3; 3 and 12 fills M = 3 and N = 12. Zero counts as plural.
QString ArtistScreenModel::countsText(int albums, int tracks)
{
    const Localization &texts = Localization::instance();
    const QString a = QString::number(albums);
    const QString t = QString::number(tracks);
    if (tracks == 1 && albums == 1)
        return texts.ONE_ALBUM_ONE_TRACK;
    if (albums == 1)
        return StringExtensions::fillPlaceholders(texts.ONE_ALBUM_N_TRACKS, {{QStringLiteral("N"), t}});
    if (tracks == 1)
        return StringExtensions::fillPlaceholders(texts.N_ALBUMS_ONE_TRACK, {{QStringLiteral("N"), a}});
    return StringExtensions::fillPlaceholders(texts.M_ALBUMS_AND_N_TRACKS,
                                              {{QStringLiteral("M"), a}, {QStringLiteral("N"), t}});
}

QString ArtistScreenModel::subtitle() const
{
    return countsText(albumCount(), count());
}

QVariant ArtistScreenModel::palette() const
{
    // No palette and an empty one look the same to the caller: an invalid QVariant, which QML sees
    // as undefined.
    if (!m_palette || m_palette->isEmpty())
        return {};
    QVariantList colors;
    for (const QColor &color : *m_palette)
        colors << QVariant::fromValue(color);
    return colors;
}

QString ArtistScreenModel::cover() const
{
    if (!m_set)
        return {};
    return CoverResolver::instance().cover(&m_artist);
}

bool ArtistScreenModel::picturesEnabled() const
{
    return ArtistImageNotifier::isInitialized() && ArtistImageNotifier::instance().enabled();
}

QVariantMap ArtistScreenModel::albumEntry(int index) const
{
    // An index out of range yields a map holding only valid = false, so callers must test that key
    // before using the others.
    if (index < 0 || index >= albumCount())
        return {{QStringLiteral("valid"), false}};
    const Album &album = m_albums.at(index);
    return {
        {QStringLiteral("valid"), true},
        {QStringLiteral("title"), AlbumExtensions::displayTitle(album)},
        {QStringLiteral("subtitle"), AlbumExtensions::displaySubtitle(album)},
        {QStringLiteral("album"), album.album()},
        {QStringLiteral("albumArtist"), album.albumArtist()},
        {QStringLiteral("year"), album.year()},
        {QStringLiteral("cover"), CoverResolver::instance().cover(&album)},
    };
}

// Returns false, changing nothing, if the model died or moved to another artist during the wait.
QCoro::Task<bool> ArtistScreenModel::readAgain()
{
    QPointer<ArtistScreenModel> self(this);
    const Artist artist = m_artist;
    ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
    // QCoro tasks start when called, so both queries are under way before the first await.
    auto tracksTask = library.tracksFromArtist(artist);
    auto albumsTask = library.albumsFromArtist(artist);
    QList<Track> tracks = co_await tracksTask;
    QList<Album> albums = co_await albumsTask;
    // The self test must stay first: comparing m_artist reads a member of this object.
    if (!self || !(artist == m_artist))
        co_return false;
    // Equal albums leave the revision alone and send no signal; the tracks are handed on in either
    // case.
    if (albums != m_albums) {
        m_albums = std::move(albums);
        ++m_albumsRevision;
        emit albumsChanged();
    }
    replaceTracks(std::move(tracks));
    co_return true;
}

QCoro::Task<Outcome> ArtistScreenModel::runPicture(QCoro::Task<Outcome> task)
{
    QPointer<ArtistScreenModel> self(this);
    // A count rather than a flag, so that with two overlapping changes the first to finish leaves
    // it at 1, still busy.
    ++m_pictureBusy;
    emit pictureBusyChanged();
    Outcome outcome = Outcome::failed;
    // An exception ends here: it is printed and the outcome stays failed, so the count still drops
    // and pictureChanged is still sent.
    try {
        outcome = co_await std::move(task);
    } catch (...) {
        platform::printError(QStringLiteral("artist picture"), std::current_exception());
    }
    if (self) {
        --m_pictureBusy;
        emit pictureBusyChanged();
        emit pictureChanged(outcome);
    }
    co_return outcome;
}

// An empty optional means that no change was attempted: no artist, no notifier, no file picked, or
// the model gone while the picker was open.
QCoro::Task<std::optional<Outcome>> ArtistScreenModel::edit()
{
    if (!m_set || !ArtistImageNotifier::isInitialized())
        co_return std::nullopt;
    QPointer<ArtistScreenModel> self(this);
    // Copied before the picker opens, so the picture goes to the artist it was chosen for even if
    // the page shows another by then.
    const Artist artist = m_artist;
    const std::optional<QString> file = co_await Dialogs::instance().pickFile(pictureExtensions);
    if (!file || file->isEmpty() || !self)
        co_return std::nullopt;
    auto setting = ArtistImageNotifier::instance().setFile(artist, *file);
    const Outcome outcome = co_await runPicture(std::move(setting));
    // No member is used from here on, so the message can appear even after the model is gone.
    if (outcome == Outcome::notAnImage || outcome == Outcome::tooLarge) {
        const Localization &texts = Localization::instance();
        co_await Dialogs::instance().showMessage(texts.ERROR, texts.TAG_EDITOR_ERROR_UNKNOWN_IMAGE_FILE);
    }
    co_return outcome;
}

QCoro::Task<Outcome> ArtistScreenModel::remove()
{
    if (!m_set || !ArtistImageNotifier::isInitialized())
        co_return Outcome::off;
    auto removing = ArtistImageNotifier::instance().removeFile(m_artist);
    co_return co_await runPicture(std::move(removing));
}

QCoro::Task<Outcome> ArtistScreenModel::refresh()
{
    if (!m_set || !ArtistImageNotifier::isInitialized())
        co_return Outcome::off;
    auto refreshing = ArtistImageNotifier::instance().refreshFile(m_artist);
    co_return co_await runPicture(std::move(refreshing));
}

void ArtistScreenModel::editPicture()
{
    // The pointer is a parameter, not a capture: parameters are copied into the coroutine's frame,
    // while captures would die with this lambda when editPicture returns.
    auto task = [](QPointer<ArtistScreenModel> self) -> QCoro::Task<> {
        if (self)
            co_await self->edit();
    };
    platform::runDetached(task(QPointer<ArtistScreenModel>(this)), QStringLiteral("artist picture: edit"));
}

void ArtistScreenModel::removePicture()
{
    auto task = [](QPointer<ArtistScreenModel> self) -> QCoro::Task<> {
        if (self)
            co_await self->remove();
    };
    platform::runDetached(task(QPointer<ArtistScreenModel>(this)), QStringLiteral("artist picture: remove"));
}

void ArtistScreenModel::refreshPicture()
{
    auto task = [](QPointer<ArtistScreenModel> self) -> QCoro::Task<> {
        if (self)
            co_await self->refresh();
    };
    platform::runDetached(task(QPointer<ArtistScreenModel>(this)), QStringLiteral("artist picture: refresh"));
}
