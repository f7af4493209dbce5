#pragma once

#include <QList>
#include <QObject>
#include <QString>

// The tabs of the library screen, in this order (indexes 0 to 5).
namespace MediaLibraryTabs {
Q_NAMESPACE
enum class MediaLibraryTab { albums, tracks, artists, genres, folders, playlists };
Q_ENUM_NS(MediaLibraryTab)
} // namespace MediaLibraryTabs

using MediaLibraryTabs::MediaLibraryTab;

namespace MediaLibraryTabMappers {

// The localised name of the tab (ALBUMS, TRACKS, ...).
QString toLabel(MediaLibraryTab tab);
// The tab's route segment ("albums", ...); its page is "/media-library/" + it.
QString toPath(MediaLibraryTab tab);
// "MediaLibraryTab.albums".
QString toString(MediaLibraryTab tab);
// The six tabs in order.
QList<MediaLibraryTab> all();

} // namespace MediaLibraryTabMappers
