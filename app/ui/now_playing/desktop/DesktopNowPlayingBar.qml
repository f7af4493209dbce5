import QtQuick
import QtQuick.Controls

import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.MediaPlayer
import Sonarell.NowPlaying
import Sonarell.State
import Sonarell.Ui
import Sonarell.Utils

// The desktop now-playing bar: the current item's cover and texts on the
// left, the playback controls in the middle, the queue, mute, volume and
// control-panel buttons on the right. Every part binds to the coordinator's
// fields it shows: a position tick re-evaluates the seek row alone.
Rectangle {
    id: root
    objectName: "desktopNowPlayingBar"

    // The cover palette; the bar uses it only under Material 2 with the
    // setting on.
    property var palette: NowPlayingColorPaletteNotifier.palette
    readonly property var colors: NowPlaying.barColors(Layouts.theme, root.palette)
    readonly property real barHeight: NowPlaying.barHeight(Layouts.theme)
    // Only the cover's mouse region writes it.
    property bool hovered: false
    readonly property alias controls: controls
    readonly property alias volumeSlider: volume
    readonly property alias muteButton: mute
    readonly property alias queueButton: queue
    readonly property alias controlPanelButton: controlPanel
    readonly property alias titleText: title
    readonly property alias artistsText: artists
    readonly property alias coverImage: coverImage

    // The image address of the current item's cover; empty without one.
    readonly property string coverAddress: {
        CoverResolver.revision
        return MediaPlayer.hasCurrent && MediaPlayer.current.uri ? CoverResolver.coverForUri(MediaPlayer.current.uri) : ""
    }

    // One wheel step over the volume slider.
    function wheelVolume(up) {
        MediaPlayer.requestSetVolume(NowPlaying.volumeAfterWheel(MediaPlayer.volume, up))
    }

    implicitHeight: barHeight
    color: colors.background
    Behavior on color { ColorAnimation { duration: 200 } }

    // A new colour spreads over the bar as a ripple.
    RippleSurface {
        anchors.fill: parent
        color: root.colors.background
    }

    // The shadow of the bar's elevation, cast upwards.
    Rectangle {
        anchors.bottom: parent.top
        width: parent.width
        height: 6
        gradient: Gradient {
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: 1; color: Layouts.withOpacity("black", 0.12) }
        }
    }

    // Left: cover and texts; only while there is a current item.
    Row {
        id: left
        objectName: "leftSection"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: (parent.width - center.width) / 2
        spacing: 16
        visible: MediaPlayer.hasCurrent
        clip: true

        Item {
            id: cover
            objectName: "cover"
            width: root.barHeight
            height: root.barHeight
            clip: true

            ScaleOnHover {
                objectName: "coverScale"
                anchors.fill: parent

                Item {
                    width: cover.width
                    height: cover.height

                    // Shown until the picture is decoded, and when it cannot be had.
                    Rectangle {
                        objectName: "coverPlaceholder"
                        anchors.fill: parent
                        visible: coverImage.status !== Image.Ready
                        color: Layouts.withOpacity(root.colors.onBackground, 0.12)
                        Text {
                            anchors.centerIn: parent
                            text: "album"
                            color: root.colors.onBackgroundDisabled
                            font.family: "Material Icons"
                            font.pixelSize: 40
                        }
                    }
                    Image {
                        id: coverImage
                        objectName: "coverImage"
                        anchors.fill: parent
                        asynchronous: true
                        fillMode: Image.PreserveAspectCrop
                        // Decoded at the bar's height in device pixels.
                        sourceSize.width: Math.round(root.barHeight) * Screen.devicePixelRatio
                        sourceSize.height: Math.round(root.barHeight) * Screen.devicePixelRatio
                        source: root.coverAddress
                    }
                }
            }
            Rectangle {
                id: overlay
                objectName: "coverOverlay"
                anchors.fill: parent
                color: Layouts.withOpacity("black", 0.5)
                opacity: root.hovered ? 1 : 0
                Behavior on opacity {
                    enabled: Layouts.theme.hasAnimationDuration
                    NumberAnimation {
                        duration: Layouts.theme.hasAnimationDuration ? Layouts.theme.animationDuration.fast : 0
                        easing.type: Easing.InOutQuad
                    }
                }
                Text {
                    anchors.centerIn: parent
                    text: "music_note"
                    color: "white"
                    font.family: "Material Icons"
                    font.pixelSize: 32
                }
            }
            // Handlers, not a mouse area: the cover below must see the
            // pointer too to grow under it.
            HoverHandler {
                cursorShape: Qt.PointingHandCursor
                onHoveredChanged: root.hovered = hovered
            }
            TapHandler {
                onTapped: Router.push("/now-playing")
            }
        }

        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: left.width - cover.width - left.spacing - 8
            spacing: 2

            Text {
                id: title
                objectName: "title"
                width: parent.width
                text: MediaPlayer.current.title ?? ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Layouts.theme.textTheme.titleMedium.font
                color: root.colors.hasText ? root.colors.text : Layouts.theme.textTheme.titleMedium.color
            }
            TappableText {
                id: artists
                objectName: "artists"
                width: parent.width
                height: implicitHeight
                readonly property var subtitle: MediaPlayer.current.subtitle ?? []
                visible: subtitle.length > 0
                segments: NowPlaying.artistSegments(subtitle, false)
                separator: ", "
                font: Layouts.theme.textTheme.bodyMedium.font
                color: root.colors.hasText ? root.colors.text : Layouts.theme.textTheme.bodyMedium.color
                onActivated: (link) => LibraryNavigation.navigateToArtist(link.artist)
            }
            Text {
                objectName: "audioFormat"
                width: parent.width
                visible: NowPlaying.nowPlayingAudioFormat
                text: MediaPlayer.audioFormatLabel
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Layouts.theme.textTheme.bodyMedium.font
                color: root.colors.hasText ? root.colors.text : Layouts.theme.textTheme.bodyMedium.color
            }
        }
    }

    // Centre: the playback controls, built afresh for a new design generation.
    Item {
        id: center
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: root.width / 2.5

        Controls {
            id: controls
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            colors: root.colors
        }
    }

    // Right: queue, mute, volume and control panel.
    Row {
        objectName: "rightSection"
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        PlaybackIconButton {
            id: queue
            objectName: "queueButton"
            anchors.verticalCenter: parent.verticalCenter
            icon: "queue_music"
            iconSize: 20
            color: root.colors.onBackground
            tooltip: Localization.PLAYLIST
            onClicked: DesktopNowPlayingPlaylist.show(root)
        }
        PlaybackIconButton {
            id: mute
            objectName: "muteButton"
            anchors.verticalCenter: parent.verticalCenter
            icon: NowPlaying.volumeIcon(MediaPlayer.volume)
            iconSize: 20
            color: root.colors.onBackground
            tooltip: MediaPlayer.volume === 0 ? Localization.UNMUTE : Localization.MUTE
            onClicked: MediaPlayer.requestMuteOrUnmute()
        }
        ScrollableSlider {
            id: volume
            objectName: "volumeSlider"
            anchors.verticalCenter: parent.verticalCenter
            width: 108
            min: 0
            max: 100
            value: Math.max(0, Math.min(100, MediaPlayer.volume))
            sliderTheme: root.colors.sliderTheme
            onChanged: (value) => MediaPlayer.requestSetVolume(value)
            onScrollUp: root.wheelVolume(true)
            onScrollDown: root.wheelVolume(false)
        }
        PlaybackIconButton {
            id: controlPanel
            objectName: "controlPanelButton"
            anchors.verticalCenter: parent.verticalCenter
            icon: "more_horiz"
            iconSize: 20
            color: root.colors.onBackground
            tooltip: Localization.CONTROL_PANEL
            onClicked: NowPlayingControlPanel.show(root)
        }
    }
}
