import QtQuick
import QtQuick.Controls

import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.MediaPlayer
import Sonarell.NowPlaying
import Sonarell.Shapes
import Sonarell.Utils

// The controls of the Material 3 mobile bar's grown view: the wave seek
// slider and the time row inside a side inset, the transport row with a
// 72 x 72 play/pause button whose outline morphs between a square (paused)
// and a star (playing), and a gap of 16.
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
    objectName: "m3MobileControls"

    required property var colors
    readonly property real iconSize: Layouts.theme.iconTheme.size > 0 ? Layouts.theme.iconTheme.size : 24
    // clamp(width / 9 + 4 - 32, 0, width)
    readonly property real sideInset: Math.max(0, Math.min(width, width / 9 + 4 - 32))
    readonly property alias seekSlider: wave
    readonly property alias positionLabel: positionLabel
    readonly property alias durationLabel: durationLabel
    readonly property alias transport: transport

    Item {
        width: root.width
        height: wave.implicitHeight > 0 ? wave.implicitHeight : 40
        MaterialWaveSlider {
            id: wave
            objectName: "waveSeekSlider"
            x: root.sideInset
            width: Math.max(0, root.width - 2 * root.sideInset)
            anchors.verticalCenter: parent.verticalCenter
            // With no known length (max 0) it ignores input.
            max: Math.max(0, MediaPlayer.duration)
            value: Math.max(0, Math.min(root.position, MediaPlayer.duration))
            paused: !MediaPlayer.playing
            amplitude: 2.8
            activeColor: Rendering.colorOr(root.colors.sliderActive, Layouts.theme.colorScheme.primary)
            thumbColor: Rendering.colorOr(root.colors.sliderActive, Layouts.theme.colorScheme.primary)
            inactiveColor: Rendering.colorOr(root.colors.sliderInactive,
                                             Layouts.withOpacity(Layouts.theme.colorScheme.primary, 0.38))
            onChanged: (position) => MediaPlayer.requestSeek(NowPlaying.seekTarget(position))
        }
    }
    Item {
        width: root.width
        height: Math.max(positionLabel.height, durationLabel.height)
        TimeLabel {
            id: positionLabel
            objectName: "positionLabel"
            x: root.sideInset
            horizontalAlignment: Text.AlignLeft
            colors: root.colors
            milliseconds: root.position
        }
        TimeLabel {
            id: durationLabel
            objectName: "durationLabel"
            anchors.right: parent.right
            anchors.rightMargin: root.sideInset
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
                objectName: "m3PlayButton"
                width: 72
                height: 72
                readonly property alias shape: shape
                MorphShape {
                    id: shape
                    objectName: "playShape"
                    anchors.fill: parent
                    from: MorphShape.Square
                    to: MorphShape.Sunny
                    color: root.colors.accent
                    progress: MediaPlayer.playing ? 1 : 0
                    Behavior on progress {
                        NumberAnimation {
                            duration: 500
                            easing.type: Easing.OutElastic
                            easing.period: 0.85
                        }
                    }
                }
                StatefulAnimatedIcon {
                    anchors.centerIn: parent
                    active: MediaPlayer.playing
                    size: root.iconSize * 1.5
                    color: root.colors.onAccent
                    curve: Easing.InOutQuad
                    duration: 500
                }
                MouseArea {
                    id: playArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: MediaPlayer.requestPlayOrPause()
                }
                ToolTip.visible: playArea.containsMouse
                ToolTip.text: MediaPlayer.playing ? Localization.PAUSE : Localization.PLAY
                ToolTip.delay: 500
            }
        }
    }
    Item { width: 1; height: 16 }
}
