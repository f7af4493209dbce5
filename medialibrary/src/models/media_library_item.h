#pragma once

namespace medialibrary {

// The concrete kinds of library item; search results, cover look-ups and
// item menus branch on it.
enum class MediaLibraryItemKind { track, album, artist, genre, playlist };

// Common supertype of the library items (Track, Album, Artist, Genre and the
// playlist store's Playlist). Items are immutable values.
class MediaLibraryItem
{
public:
    virtual ~MediaLibraryItem() = default;
    virtual MediaLibraryItemKind kind() const = 0;

protected:
    MediaLibraryItem() = default;
    MediaLibraryItem(const MediaLibraryItem &) = default;
    MediaLibraryItem &operator=(const MediaLibraryItem &) = default;
};

} // namespace medialibrary
