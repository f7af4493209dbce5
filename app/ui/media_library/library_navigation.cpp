/*
 * Opens album, artist and genre pages from a lookup key. Each navigation looks the item up, loads
 * its content in a coroutine and touches the router last, so the page arrives with its data in the
 * route's extra. Pages lying outside the library are popped just before the push. The QML-facing
 * navigator only checks that a library exists, builds the key and starts the coroutine detached.
 * Album and artist pages take their colours from one replaceable, process-wide provider, genre
 * pages from a fixed palette.
 */
#include "app/ui/media_library/library_navigation.h"

#include "app/core/media_library/application_media_library.h"
#include "app/ui/media_library/genres/genre_colors.h"
#include "app/ui/media_library/library_frame.h"
#include "app/ui/router/route_extras.h"
#include "app/ui/router/router.h"
#include "app/utils/covers/cover_resolver.h"
#include "app/utils/covers/palette_generator.h"
#include "app/utils/window/rendering.h"
#include "platform/async.h"

#include <QLoggingCategory>
#include <QQmlEngine>

namespace LibraryNavigation {

namespace {
Q_LOGGING_CATEGORY(lcNavigation, "sonarell.navigation")

// The colours of the item's cover as the cover view finds it; none when the
// palette has none.
QCoro::Task<std::optional<QList<QColor>>> coverPalette(const medialibrary::MediaLibraryItem &item)
{
    // The item is read before the first suspension only: a palette that
    // outlives its bounded wait no longer refers to it.
    CoverResolver &covers = CoverResolver::instance();
    // Called for its effect, not its result: it registers the picture that resolveFile() is then
    // asked for by key.
    covers.cover(&item);
    const QString key = CoverResolver::itemKey(item);
    const QString file = co_await covers.resolveFile(key);
    const PaletteGenerator palette = co_await PaletteGenerator::fromFile(file, kPaletteTimeout);
    QList<QColor> colors = palette.colors();
    if (colors.isEmpty())
        co_return std::nullopt;
    co_return colors;
}

PaletteProvider &paletteProvider()
{
    // Created on first use with the cover palette as default; setting and resetting assign to this
    // same object through the reference.
    static PaletteProvider value = coverPalette;
    return value;
}

// Colours under Material 2 only; a slow or failing palette gives none.
QCoro::Task<std::optional<QList<QColor>>> palette(const medialibrary::MediaLibraryItem &item)
{
    // An empty provider switches the colours off just as another design does.
    if (!paletteProvider() || !rendering::isMaterial2())
        co_return std::nullopt;
    try {
        // Started inside the try, so that an exception thrown by the provider itself is caught
        // too.
        auto task = paletteProvider()(item);
        // This bound spans the whole provider, including the search for the cover file, which the
        // limit inside coverPalette() does not cover.
        std::optional<QList<QColor>> colors = co_await platform::withTimeout(std::move(task), kPaletteTimeout);
        co_return colors;
    } catch (const platform::TimeoutError &) {
        // A cover slower than the bound (a busy machine, a slow disk) is no
        // fault: the page opens with the theme's colours.
        qCInfo(lcNavigation).noquote() << QStringLiteral("LibraryNavigation: palette: the cover took longer than %1 ms; "
                                                         "the page opens without its colours")
                                              .arg(kPaletteTimeout.count());
    } catch (...) {
        // Reported and then dropped: missing colours must not keep the page from opening.
        platform::printError(QStringLiteral("LibraryNavigation: palette"), std::current_exception());
    }
    co_return std::nullopt;
}
} // namespace

void setPaletteProvider(PaletteProvider provider)
{
    paletteProvider() = std::move(provider);
}

void resetPaletteProvider()
{
    paletteProvider() = coverPalette;
}

void sanitize()
{
    // With settings opened over the albums tab, one pop brings the library back and the new page
    // lands on top of it. If no library page lies below, the walk ends at the last page that
    // cannot be popped.
    Router &router = Router::instance();
    // A page whose guard holds its removal stops the walk.
    while (!router.location().startsWith(QStringLiteral("/media-library")) && router.canPop()) {
        if (!router.pop())
            break;
    }
}

void recursivelyPopNavigator()
{
    // Matched against the whole last segment, so "albums" stops the walk while the page "album"
    // does not. From albums, album, artist two pages are popped; on a tab or the search page none
    // is.
    static const QStringList stops = {QStringLiteral("albums"),  QStringLiteral("tracks"),
                                      QStringLiteral("artists"), QStringLiteral("genres"),
                                      QStringLiteral("folders"), QStringLiteral("playlists"),
                                      QStringLiteral("search")};
    Router &router = Router::instance();
    while (router.canPop()) {
        if (stops.contains(LibraryFrame::lastSegment(router.location())))
            break;
        // A page whose guard holds its removal stops the walk.
        if (!router.pop())
            break;
    }
}

// The key and the source come by value because the coroutine outlasts the call that started it.
// The library is a reference and must live until the coroutine ends.
QCoro::Task<> navigateToAlbum(medialibrary::MediaLibrary &library, medialibrary::AlbumLookupKey key,
                              QPointer<QObject> source)
{
    const std::optional<medialibrary::Album> album = library.lookupAlbum(key);
    // A key that matches nothing, such as that of an album removed meanwhile, opens no page.
    if (!album)
        co_return;
    QList<medialibrary::Track> tracks = co_await library.tracksFromAlbum(*album);
    // The album lives in the coroutine's own frame, so the reference passed on holds for the whole
    // wait.
    std::optional<QList<QColor>> colors = co_await palette(*album);
    auto extra = QSharedPointer<AlbumPathExtra>::create();
    extra->album = *album;
    extra->tracks = std::move(tracks);
    extra->palette = std::move(colors);
    // Done after the last wait, since the user may have moved elsewhere during loading. Nothing
    // suspends between here and the push, so the location cannot change in between.
    sanitize();
    // The source is null by now if its object was destroyed during the loading.
    Router::instance().push(QStringLiteral("/media-library/album"), extra, source.data());
}

QCoro::Task<> navigateToArtist(medialibrary::MediaLibrary &library, medialibrary::ArtistLookupKey key,
                               QPointer<QObject> source)
{
    const std::optional<medialibrary::Artist> artist = library.lookupArtist(key);
    if (!artist)
        co_return;
    // QCoro tasks start when called, so both loads are under way before the first is awaited.
    auto tracksTask = library.tracksFromArtist(*artist);
    auto albumsTask = library.albumsFromArtist(*artist);
    QList<medialibrary::Track> tracks = co_await tracksTask;
    QList<medialibrary::Album> albums = co_await albumsTask;
    // Waits at most for the palette's time limit; on a timeout or failure the page opens without
    // colours.
    std::optional<QList<QColor>> colors = co_await palette(*artist);
    auto extra = QSharedPointer<ArtistPathExtra>::create();
    extra->artist = *artist;
    extra->tracks = std::move(tracks);
    extra->albums = std::move(albums);
    extra->palette = std::move(colors);
    sanitize();
    Router::instance().push(QStringLiteral("/media-library/artist"), extra, source.data());
}

QCoro::Task<> navigateToGenre(medialibrary::MediaLibrary &library, medialibrary::GenreLookupKey key,
                              QPointer<QObject> source)
{
    const std::optional<medialibrary::Genre> genre = library.lookupGenre(key);
    if (!genre)
        co_return;
    // The only wait here, as the colours need no cover to be read.
    QList<medialibrary::Track> tracks = co_await library.tracksFromGenre(*genre);
    auto extra = QSharedPointer<GenrePathExtra>::create();
    extra->genre = *genre;
    extra->tracks = std::move(tracks);
    // A genre has no picture: every genre page carries the same two colours.
    extra->palette = genre_colors::palette();
    sanitize();
    Router::instance().push(QStringLiteral("/media-library/genre"), extra, source.data());
}

} // namespace LibraryNavigation

LibraryNavigator::LibraryNavigator(QObject *parent)
    : QObject(parent)
{
}

LibraryNavigator &LibraryNavigator::instance()
{
    static LibraryNavigator *navigator = new LibraryNavigator(nullptr);
    return *navigator;
}

LibraryNavigator *LibraryNavigator::create(QQmlEngine *, QJSEngine *)
{
    LibraryNavigator *navigator = &instance();
    // Keeps the engine from deleting the object that instance() goes on returning.
    QQmlEngine::setObjectOwnership(navigator, QQmlEngine::CppOwnership);
    return navigator;
}

void LibraryNavigator::navigateToAlbum(const QString &album, const QString &albumArtist, qint64 year)
{
    // Before the library is made there is nothing to look up, and the tap is ignored.
    if (!ApplicationMediaLibrary::isInitialized())
        return;
    medialibrary::AlbumLookupKey key(album, albumArtist, year);
    // Detached, so QML gets control back while the tracks are still loading.
    platform::runDetached(LibraryNavigation::navigateToAlbum(ApplicationMediaLibrary::instance(), std::move(key)),
                          QStringLiteral("LibraryNavigation: album"));
}

void LibraryNavigator::navigateToArtist(const QString &artist)
{
    if (!ApplicationMediaLibrary::isInitialized())
        return;
    medialibrary::ArtistLookupKey key{artist};
    platform::runDetached(LibraryNavigation::navigateToArtist(ApplicationMediaLibrary::instance(), std::move(key)),
                          QStringLiteral("LibraryNavigation: artist"));
}

void LibraryNavigator::navigateToGenre(const QString &genre)
{
    if (!ApplicationMediaLibrary::isInitialized())
        return;
    medialibrary::GenreLookupKey key{genre};
    platform::runDetached(LibraryNavigation::navigateToGenre(ApplicationMediaLibrary::instance(), std::move(key)),
                          QStringLiteral("LibraryNavigation: genre"));
}

void LibraryNavigator::recursivelyPopNavigator()
{
    // The namespace has to be named: unqualified, the call would find this method and recurse
    // without end.
    LibraryNavigation::recursivelyPopNavigator();
}
