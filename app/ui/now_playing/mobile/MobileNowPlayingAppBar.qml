import QtQuick

import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.MediaPlayer
import Sonarell.NowPlaying
import Sonarell.State
import Sonarell.Utils

// The grown mobile bar's app bar: close (shrinks the bar), then at the end
// lyrics (while the current item has lyrics), the control panel, like and
// add to playlist. 56 high under the top inset, 8 inside the sides.
Item {
    id: root
    objectName: "mobileNowPlayingAppBar"

    // The bar that shows it (its operations and lyrics-open flag).
    required property var bar
    property color iconColor: Layouts.theme.iconTheme.color
    readonly property string uri: MediaPlayer.hasCurrent && MediaPlayer.current.uri ? MediaPlayer.current.uri : ""
    // Read again whenever the library announces a change.
    readonly property bool liked: NowPlaying.likeRevision >= 0 && uri.length > 0 && NowPlaying.isLiked(uri)
    readonly property alias closeButton: closeButton
    readonly property alias lyricsButton: lyricsButton
    readonly property alias controlPanelButton: controlPanelButton
    readonly property alias likeButton: likeButton
    readonly property alias addToPlaylistButton: addToPlaylistButton

    implicitHeight: WindowInsets.top + 56

    Row {
        x: 8
        y: WindowInsets.top
        height: 56
        PlaybackIconButton {
            id: closeButton
            objectName: "appBarCloseButton"
            anchors.verticalCenter: parent.verticalCenter
            icon: "close"
            color: root.iconColor
            onClicked: root.bar.minimizeNowPlayingBar()
        }
    }
    Row {
        anchors.right: parent.right
        anchors.rightMargin: 8
        y: WindowInsets.top
        height: 56
        PlaybackIconButton {
            id: lyricsButton
            objectName: "appBarLyricsButton"
            anchors.verticalCenter: parent.verticalCenter
            visible: LyricsNotifier.lines.length > 0
            icon: "text_format"
            color: root.iconColor
            onClicked: root.bar.openLyrics()
        }
        PlaybackIconButton {
            id: controlPanelButton
            objectName: "appBarControlPanelButton"
            anchors.verticalCenter: parent.verticalCenter
            icon: "equalizer"
            color: root.iconColor
            tooltip: Localization.CONTROL_PANEL
            onClicked: NowPlayingControlPanel.show(root)
        }
        PlaybackIconButton {
            id: likeButton
            objectName: "appBarLikeButton"
            anchors.verticalCenter: parent.verticalCenter
            icon: root.liked ? "favorite" : "favorite_border"
            color: root.iconColor
            onClicked: if (root.uri.length > 0) NowPlaying.toggleLike(root.uri)
        }
        PlaybackIconButton {
            id: addToPlaylistButton
            objectName: "appBarAddToPlaylistButton"
            anchors.verticalCenter: parent.verticalCenter
            icon: "add"
            color: root.iconColor
            onClicked: if (MediaPlayer.hasCurrent) NowPlaying.addToPlaylist(MediaPlayer.current)
        }
    }
}
