#pragma once

#include "medialibrary/library/media_library.h"
#include "medialibrary/src/models/lookup_keys.h"

#include <QColor>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <optional>

class QJSEngine;
class QQmlEngine;

// Moves the user to an album, artist or genre from anywhere, and back to the
// library's tabs. Code without a view at hand calls the functions; QML calls
// the singleton `LibraryNavigation` of Sonarell.Ui.
namespace LibraryNavigation {

// The palette colours of an item's cover (Material 2 only). None: no colours.
using PaletteProvider =
    std::function<QCoro::Task<std::optional<QList<QColor>>>(const medialibrary::MediaLibraryItem &item)>;
// By default the palette of the item's cover (CoverResolver); an empty
// provider means no colours.
void setPaletteProvider(PaletteProvider provider);
// Puts the default provider back.
void resetPaletteProvider();
// How long the palette step may take before the page opens without colours.
inline constexpr std::chrono::milliseconds kPaletteTimeout{1000};

// Each looks the key up (unknown: nothing happens), loads the tracks, takes
// the palette step under Material 2 (bounded, failures ignored), returns the
// root navigator to the library when it is elsewhere, and pushes the page.
// source: the tile the page grows out of (the container transition), if any.
QCoro::Task<> navigateToAlbum(medialibrary::MediaLibrary &library, medialibrary::AlbumLookupKey key,
                              QPointer<QObject> source = {});
QCoro::Task<> navigateToArtist(medialibrary::MediaLibrary &library, medialibrary::ArtistLookupKey key,
                               QPointer<QObject> source = {});
QCoro::Task<> navigateToGenre(medialibrary::MediaLibrary &library, medialibrary::GenreLookupKey key,
                              QPointer<QObject> source = {});

// Pops the root navigator back to the library when the location is not a
// library location.
void sanitize();
// Pops detail pages until a tab ("albums", "tracks", "artists", "genres",
// "folders", "playlists") or the search page is on top.
void recursivelyPopNavigator();

} // namespace LibraryNavigation

// QML's door to the navigation: fire-and-forget, failures printed.
class LibraryNavigator : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(LibraryNavigation)
    QML_SINGLETON

public:
    explicit LibraryNavigator(QObject *parent);
    static LibraryNavigator &instance();
    static LibraryNavigator *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE void navigateToAlbum(const QString &album, const QString &albumArtist, qint64 year);
    Q_INVOKABLE void navigateToArtist(const QString &artist);
    Q_INVOKABLE void navigateToGenre(const QString &genre);
    Q_INVOKABLE void recursivelyPopNavigator();
};
