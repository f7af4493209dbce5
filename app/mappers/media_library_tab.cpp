/*
 * Translates library tabs into localised labels, route segments and debug-style names, and lists
 * them in screen order. The switches have no default branch, so a compiler can warn when a new
 * enumerator is not handled; the return after each covers values outside the enum.
 */
#include "app/mappers/media_library_tab.h"

#include "app/localization/localization.h"

namespace MediaLibraryTabMappers {

QString toLabel(MediaLibraryTab tab)
{
    const Localization &l = Localization::instance();
    switch (tab) {
    case MediaLibraryTab::albums:
        return l.ALBUMS;
    case MediaLibraryTab::tracks:
        return l.TRACKS;
    case MediaLibraryTab::artists:
        return l.ARTISTS;
    case MediaLibraryTab::genres:
        return l.GENRES;
    case MediaLibraryTab::folders:
        return l.FOLDERS;
    case MediaLibraryTab::playlists:
        return l.PLAYLISTS;
    }
    return {};
}

QString toPath(MediaLibraryTab tab)
{
    switch (tab) {
    case MediaLibraryTab::albums:
        return QStringLiteral("albums");
    case MediaLibraryTab::tracks:
        return QStringLiteral("tracks");
    case MediaLibraryTab::artists:
        return QStringLiteral("artists");
    case MediaLibraryTab::genres:
        return QStringLiteral("genres");
    case MediaLibraryTab::folders:
        return QStringLiteral("folders");
    case MediaLibraryTab::playlists:
        return QStringLiteral("playlists");
    }
    return {};
}

QString toString(MediaLibraryTab tab)
{
    // Relies on each path segment being spelled like its enumerator. A value outside the enum
    // gives just "MediaLibraryTab.".
    return QStringLiteral("MediaLibraryTab.") + toPath(tab);
}

QList<MediaLibraryTab> all()
{
    // Kept in enum order, so a tab's place in the list equals its integer value: folders is at 4.
    return {MediaLibraryTab::albums,  MediaLibraryTab::tracks,  MediaLibraryTab::artists,
            MediaLibraryTab::genres,  MediaLibraryTab::folders, MediaLibraryTab::playlists};
}

} // namespace MediaLibraryTabMappers
