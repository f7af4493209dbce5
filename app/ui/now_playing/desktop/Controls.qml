import QtQuick
import QtQuick.Controls

import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.MediaPlayer
import Sonarell.NowPlaying
import Sonarell.Shapes
import Sonarell.Utils

// The bar's playback controls: shuffle, previous, play/pause, next and
// repeat above the seek row. Each part binds to the coordinator's fields it
// shows, so a position tick re-evaluates the seek row alone.
Item {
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
    objectName: "nowPlayingControls"

    required property var colors
    // 56 under Material 3, 48 otherwise.
    readonly property real floatingActionButtonDimension: Rendering.isMaterial3 ? 56 : 48
    readonly property real iconSize: Layouts.theme.iconTheme.size > 0 ? Layouts.theme.iconTheme.size : 24
    // The seek slider in use: the wave under Material 3, the plain one under
    // Material 2.
    readonly property var seekSlider: Rendering.isMaterial3 ? wave : seek
    readonly property alias loopButton: loopButton
    readonly property alias previousButton: previousButton
    readonly property alias nextButton: nextButton
    readonly property alias shuffleButton: shuffleButton
    readonly property alias playButton: playLoader

    // The seek slider's maximum: the duration, or 2^32 while there is none.
    readonly property real seekMax: MediaPlayer.duration > 0 ? MediaPlayer.duration : 4294967296

    function seekTo(value) {
        MediaPlayer.requestSeek(NowPlaying.seekTarget(value))
    }

    implicitHeight: column.implicitHeight

    Column {
        id: column
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        spacing: 0

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 4

            PlaybackIconButton {
                id: shuffleButton
                objectName: "shuffleButton"
                anchors.verticalCenter: parent.verticalCenter
                icon: "shuffle"
                iconSize: root.iconSize * 0.8
                color: MediaPlayer.shuffle ? root.colors.onBackground : root.colors.onBackgroundDisabled
                tooltip: Localization.SHUFFLE
                onClicked: MediaPlayer.requestShuffleOrUnshuffle()
            }
            PlaybackIconButton {
                id: previousButton
                objectName: "previousButton"
                anchors.verticalCenter: parent.verticalCenter
                icon: "skip_previous"
                color: MediaPlayer.isFirst ? root.colors.onBackgroundDisabled : root.colors.onBackground
                tooltip: Localization.PREVIOUS
                onClicked: MediaPlayer.requestPrevious()
            }
            Loader {
                id: playLoader
                objectName: "playButton"
                anchors.verticalCenter: parent.verticalCenter
                sourceComponent: Rendering.isMaterial3 ? material3Play : material2Play
            }
            PlaybackIconButton {
                id: nextButton
                objectName: "nextButton"
                anchors.verticalCenter: parent.verticalCenter
                icon: "skip_next"
                color: MediaPlayer.isLast ? root.colors.onBackgroundDisabled : root.colors.onBackground
                tooltip: Localization.NEXT
                onClicked: MediaPlayer.requestNext()
            }
            PlaybackIconButton {
                id: loopButton
                objectName: "loopButton"
                anchors.verticalCenter: parent.verticalCenter
                icon: MediaPlayer.loop === MediaPlayer.LoopOne ? "repeat_one" : "repeat"
                iconSize: root.iconSize * 0.8
                color: MediaPlayer.loop === MediaPlayer.LoopOff ? root.colors.onBackgroundDisabled : root.colors.onBackground
                tooltip: Localization.REPEAT
                onClicked: MediaPlayer.requestSetLoop(NowPlaying.nextLoop(MediaPlayer.loop))
            }
        }

        Row {
            objectName: "seekRow"
            width: parent.width
            spacing: 8

            TimeLabel {
                id: positionLabel
                objectName: "positionLabel"
                anchors.verticalCenter: parent.verticalCenter
                colors: root.colors
                milliseconds: root.position
            }
            ScrollableSlider {
                id: seek
                objectName: "seekSlider"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, parent.width - positionLabel.width - durationLabel.width - 2 * parent.spacing)
                visible: Rendering.isMaterial2
                min: 0
                max: root.seekMax
                value: Math.max(0, Math.min(root.position, root.seekMax))
                sliderTheme: root.colors.sliderTheme
                onChanged: (value) => root.seekTo(value)
            }
            MaterialWaveSlider {
                id: wave
                objectName: "waveSeekSlider"
                anchors.verticalCenter: parent.verticalCenter
                width: seek.width
                visible: Rendering.isMaterial3
                // It computes value / max: with no duration it stays disabled.
                enabled: MediaPlayer.duration > 0
                max: Math.max(0, MediaPlayer.duration)
                value: Math.max(0, Math.min(root.position, MediaPlayer.duration))
                paused: !MediaPlayer.playing
                activeColor: Rendering.colorOr(root.colors.sliderActive, Layouts.theme.colorScheme.primary)
                thumbColor: Rendering.colorOr(root.colors.sliderActive, Layouts.theme.colorScheme.primary)
                inactiveColor: Rendering.colorOr(root.colors.sliderInactive,
                    Layouts.withOpacity(Layouts.theme.colorScheme.primary, 0.38))
                onChanged: (position) => root.seekTo(position)
            }
            TimeLabel {
                id: durationLabel
                objectName: "durationLabel"
                anchors.verticalCenter: parent.verticalCenter
                colors: root.colors
                milliseconds: MediaPlayer.duration
            }
        }
    }

    Component {
        id: material3Play

        Item {
            width: 56
            height: 56

            MorphShape {
                id: shape
                anchors.fill: parent
                from: MorphShape.Square
                to: MorphShape.Sunny
                color: root.colors.accent
                progress: MediaPlayer.playing ? 1 : 0
                Behavior on progress {
                    enabled: Layouts.theme.hasAnimationDuration && Layouts.theme.animationDuration.medium > 0
                    NumberAnimation {
                        duration: Layouts.theme.hasAnimationDuration ? Layouts.theme.animationDuration.medium : 0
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

    Component {
        id: material2Play

        Item {
            width: root.floatingActionButtonDimension
            height: root.floatingActionButtonDimension

            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: root.colors.accent
            }
            StatefulAnimatedIcon {
                anchors.centerIn: parent
                active: MediaPlayer.playing
                size: root.iconSize * 1.4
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
