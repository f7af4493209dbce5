import QtQuick
import QtQuick.Controls

import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.MediaPlayer
import Sonarell.NowPlaying
import Sonarell.Utils

// The controls of the Material 2 mobile bar's grown view: a plain seek
// slider across the width, the position and the duration 12 inside the
// edges, the transport row with a round play/pause button, and a gap of 16.
Column {
    id: root

    // The player's position while these controls can be seen: hidden (the
    // bar under a pushed page, the grown view of a shrunk bar) they keep
    // their last one, so that the player's ticks draw nothing there.
    property real position: 0
    Binding on position {
        value: MediaPlayer.position
        when: root.visible
        restoreMode: Binding.RestoreNone
    }
    objectName: "m2MobileControls"

    required property var colors
    readonly property real iconSize: Layouts.theme.iconTheme.size > 0 ? Layouts.theme.iconTheme.size : 24
    // The slider's maximum: the duration, or 2^32 while there is none.
    readonly property real seekMax: MediaPlayer.duration > 0 ? MediaPlayer.duration : 4294967296
    readonly property alias seekSlider: seek
    readonly property alias positionLabel: positionLabel
    readonly property alias durationLabel: durationLabel
    readonly property alias transport: transport

    ScrollableSlider {
        id: seek
        objectName: "seekSlider"
        width: root.width
        min: 0
        max: root.seekMax
        // In whole pixels of the slider's width: a position tick that moves
        // the thumb less than a pixel changes nothing on screen.
        readonly property real pixel: root.seekMax / Math.max(1, width)
        value: Math.max(0, Math.min(Math.round(root.position / pixel) * pixel, root.seekMax))
        sliderTheme: root.colors.sliderTheme
        onChanged: (value) => MediaPlayer.requestSeek(NowPlaying.seekTarget(value))
    }
    Item {
        width: root.width
        height: Math.max(positionLabel.height, durationLabel.height)
        TimeLabel {
            id: positionLabel
            objectName: "positionLabel"
            x: 12
            horizontalAlignment: Text.AlignLeft
            colors: root.colors
            milliseconds: root.position
        }
        TimeLabel {
            id: durationLabel
            objectName: "durationLabel"
            anchors.right: parent.right
            anchors.rightMargin: 12
            colors: root.colors
            milliseconds: MediaPlayer.duration
        }
    }
    MobileTransportRow {
        id: transport
        anchors.horizontalCenter: parent.horizontalCenter
        colors: root.colors
        playButton: Component {
            Item {
                objectName: "m2PlayButton"
                width: 56
                height: 56
                Rectangle {
                    anchors.fill: parent
                    radius: width / 2
                    color: root.colors.accent
                }
                StatefulAnimatedIcon {
                    anchors.centerIn: parent
                    active: MediaPlayer.playing
                    size: root.iconSize * 1.5
                    color: root.colors.onAccent
                    curve: Easing.InOutQuad
                    duration: 200
                }
                MouseArea {
                    id: fabArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: MediaPlayer.requestPlayOrPause()
                }
                ToolTip.visible: fabArea.containsMouse
                ToolTip.text: MediaPlayer.playing ? Localization.PAUSE : Localization.PLAY
                ToolTip.delay: 500
            }
        }
    }
    Item { width: 1; height: 16 }
}
