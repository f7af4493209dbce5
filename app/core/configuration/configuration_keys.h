#pragma once

#include "app/localization/localization_data.h"
#include "layouts/src/theme/animation_duration.h"
#include "app/models/lastfm_session.h"
#include "app/models/playback_state.h"
#include "app/models/setting_enums.h"
#include "medialibrary/src/models/library_enums.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <utility>

// libmpv options as name and value, in the order in which they are applied.
using MpvOption = std::pair<QString, QString>;
using MpvOptions = QList<MpvOption>;
using ColumnWidths = QList<double>;
using MediaLibraryTabs = QList<MediaLibraryTab>;

// Every setting, in the order in which defaults are seeded and rows are read:
// X(KEY, field, type, kind). kind says what the key has:
//   FIELD     a typed field, not changed through set()
//   SETTABLE  a typed field, changed through set()
//   ROW       no field; set() writes its row
//   NONE      no field; seeded and read only
// API_KEY, LASTFM_API_KEY and LASTFM_API_SECRET hold the credentials of the
// web service and of Last.fm; they are empty by default, and a feature whose
// credential is blank stays off.
#define SONARELL_CONFIGURATION_SETTINGS(X) \
    X(API_BASE_URL, apiBaseUrl, QString, FIELD) \
    X(API_KEY, apiKey, QString, FIELD) \
    X(DESKTOP_MEDIA_LIBRARY_FOLDERS_SCREEN_COLUMN_WIDTHS, desktopMediaLibraryFoldersScreenColumnWidths, ColumnWidths, SETTABLE) \
    X(DESKTOP_MEDIA_LIBRARY_TRACKS_SCREEN_COLUMN_WIDTHS, desktopMediaLibraryTracksScreenColumnWidths, ColumnWidths, SETTABLE) \
    X(DESKTOP_NOW_PLAYING_BAR_COLOR_PALETTE, desktopNowPlayingBarColorPalette, bool, SETTABLE) \
    X(DESKTOP_NOW_PLAYING_CAROUSEL, desktopNowPlayingCarousel, int, SETTABLE) \
    X(DESKTOP_NOW_PLAYING_LYRICS, desktopNowPlayingLyrics, bool, SETTABLE) \
    X(DISCORD_RPC, discordRpc, bool, SETTABLE) \
    X(IDENTIFIER, identifier, QString, FIELD) \
    X(LASTFM_API_KEY, lastfmApiKey, QString, FIELD) \
    X(LASTFM_API_SECRET, lastfmApiSecret, QString, FIELD) \
    X(LASTFM_SESSION, lastfmSession, LastfmSession, SETTABLE) \
    X(LOCALIZATION, localization, LocalizationData, SETTABLE) \
    X(LRC_FROM_DIRECTORY, lrcFromDirectory, bool, SETTABLE) \
    X(LYRICS_VIEW_FOCUSED_FONT_SIZE, lyricsViewFocusedFontSize, double, SETTABLE) \
    X(LYRICS_VIEW_FOCUSED_LINE_HEIGHT, lyricsViewFocusedLineHeight, double, FIELD) \
    X(LYRICS_VIEW_FONT_FAMILY, lyricsViewFontFamily, QString, SETTABLE) \
    X(LYRICS_VIEW_TEXT_ALIGN, lyricsViewTextAlign, LyricsTextAlign, SETTABLE) \
    X(LYRICS_VIEW_UNFOCUSED_FONT_SIZE, lyricsViewUnfocusedFontSize, double, SETTABLE) \
    X(LYRICS_VIEW_UNFOCUSED_LINE_HEIGHT, lyricsViewUnfocusedLineHeight, double, FIELD) \
    X(MEDIA_LIBRARY_ADD_PLAYLIST_TO_NOW_PLAYING, mediaLibraryAddPlaylistToNowPlaying, bool, SETTABLE) \
    X(MEDIA_LIBRARY_ALBUM_GROUPING_PARAMETERS, mediaLibraryAlbumGroupingParameters, medialibrary::AlbumGroupingParameters, SETTABLE) \
    X(MEDIA_LIBRARY_ALBUM_SORT_ASCENDING, mediaLibraryAlbumSortAscending, bool, SETTABLE) \
    X(MEDIA_LIBRARY_ALBUM_SORT_TYPE, mediaLibraryAlbumSortType, medialibrary::AlbumSortType, SETTABLE) \
    X(MEDIA_LIBRARY_ARTIST_IMAGES, mediaLibraryArtistImages, bool, SETTABLE) \
    X(MEDIA_LIBRARY_ARTIST_SORT_ASCENDING, mediaLibraryArtistSortAscending, bool, SETTABLE) \
    X(MEDIA_LIBRARY_ARTIST_SORT_TYPE, mediaLibraryArtistSortType, medialibrary::ArtistSortType, SETTABLE) \
    X(MEDIA_LIBRARY_COVER_FALLBACK, mediaLibraryCoverFallback, bool, SETTABLE) \
    X(MEDIA_LIBRARY_DIRECTORIES, mediaLibraryDirectories, QStringList, SETTABLE) \
    X(MEDIA_LIBRARY_FOLDER_FILE_EXPLORER_VIEW_TYPE, mediaLibraryFolderFileExplorerViewType, FileExplorerViewType, SETTABLE) \
    X(MEDIA_LIBRARY_FOLDER_FILE_EXPLORER_SORT_TYPE, mediaLibraryFolderFileExplorerSortType, FileExplorerSortType, SETTABLE) \
    X(MEDIA_LIBRARY_FOLDER_FILE_EXPLORER_SORT_ASCENDING, mediaLibraryFolderFileExplorerSortAscending, bool, SETTABLE) \
    X(MEDIA_LIBRARY_FOLDER_FILE_EXPLORER_SHOW_HIDDEN_FILES, mediaLibraryFolderFileExplorerShowHiddenFiles, bool, SETTABLE) \
    X(MEDIA_LIBRARY_GENRE_SORT_ASCENDING, mediaLibraryGenreSortAscending, bool, SETTABLE) \
    X(MEDIA_LIBRARY_GENRE_SORT_TYPE, mediaLibraryGenreSortType, medialibrary::GenreSortType, SETTABLE) \
    X(MEDIA_LIBRARY_MINIMUM_FILE_SIZE, mediaLibraryMinimumFileSize, qint64, SETTABLE) \
    X(MEDIA_LIBRARY_PATH, mediaLibraryPath, QString, SETTABLE) \
    X(MEDIA_LIBRARY_REFRESH_UPON_START, mediaLibraryRefreshUponStart, bool, SETTABLE) \
    X(MEDIA_LIBRARY_TAG_READER_FALLBACK, mediaLibraryTagReaderFallback, bool, NONE) \
    X(MEDIA_LIBRARY_TRACK_SORT_ASCENDING, mediaLibraryTrackSortAscending, bool, SETTABLE) \
    X(MEDIA_LIBRARY_TRACK_SORT_TYPE, mediaLibraryTrackSortType, medialibrary::TrackSortType, SETTABLE) \
    X(MEDIA_LIBRARY_VISIBLE_TABS, mediaLibraryVisibleTabs, MediaLibraryTabs, SETTABLE) \
    X(MEDIA_PLAYER_PLAYBACK_STATE, mediaPlayerPlaybackState, PlaybackState, SETTABLE) \
    X(MOBILE_MEDIA_LIBRARY_ALBUM_GRID_SPAN, mobileMediaLibraryAlbumGridSpan, int, SETTABLE) \
    X(MOBILE_MEDIA_LIBRARY_ARTIST_GRID_SPAN, mobileMediaLibraryArtistGridSpan, int, SETTABLE) \
    X(MOBILE_MEDIA_LIBRARY_GENRE_GRID_SPAN, mobileMediaLibraryGenreGridSpan, int, SETTABLE) \
    X(MOBILE_NOTIFICATION_LYRICS_HIDDEN, mobileNotificationLyricsHidden, bool, ROW) \
    X(MOBILE_NOW_PLAYING_RIPPLE, mobileNowPlayingRipple, bool, SETTABLE) \
    X(MOBILE_NOW_PLAYING_VOLUME_SLIDER, mobileNowPlayingVolumeSlider, bool, NONE) \
    X(MPV_OPTIONS, mpvOptions, MpvOptions, FIELD) \
    X(MPV_PATH, mpvPath, QString, FIELD) \
    X(NOTIFICATION_LYRICS, notificationLyrics, bool, SETTABLE) \
    X(NOW_PLAYING_AUDIO_FORMAT, nowPlayingAudioFormat, bool, SETTABLE) \
    X(NOW_PLAYING_DISPLAY_UPON_PLAY, nowPlayingDisplayUponPlay, bool, SETTABLE) \
    X(NOW_PLAYING_START_MIX_AFTER_ENDING, nowPlayingStartMixAfterEnding, bool, SETTABLE) \
    X(THEME_ANIMATION_DURATION, themeAnimationDuration, AnimationDuration, SETTABLE) \
    X(THEME_MATERIAL_STANDARD, themeMaterialStandard, int, SETTABLE) \
    X(THEME_MODE, themeMode, ThemeMode, SETTABLE) \
    X(THEME_SYSTEM_COLOR_SCHEME, themeSystemColorScheme, bool, SETTABLE) \
    X(UPDATE_CHECK_AUTOMATIC, updateCheckAutomatic, bool, SETTABLE) \
    X(UPDATE_CHECK_VERSION, updateCheckVersion, QString, SETTABLE) \
    X(WINDOWS_TASKBAR_PROGRESS, windowsTaskbarProgress, bool, NONE)
