import QtQuick

import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.MediaPlayer
import Sonarell.NowPlaying

// The mobile controls' transport row, centred: shuffle, previous, a gap of
// 8, the play/pause button given by the bar's controls, a gap of 8, next and
// repeat. Previous and next stay pressable when drawn in the disabled colour.
Row {
    id: root

    required property var colors
    property Component playButton: null
    readonly property real iconSize: Layouts.theme.iconTheme.size > 0 ? Layouts.theme.iconTheme.size : 24
    readonly property alias shuffleButton: shuffleButton
    readonly property alias previousButton: previousButton
    readonly property alias nextButton: nextButton
    readonly property alias loopButton: loopButton
    readonly property alias play: play

    spacing: 0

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
    Item { width: 8; height: 1 }
    Loader {
        id: play
        objectName: "playButton"
        anchors.verticalCenter: parent.verticalCenter
        sourceComponent: root.playButton
    }
    Item { width: 8; height: 1 }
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
