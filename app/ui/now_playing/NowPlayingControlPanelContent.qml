import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.MediaPlayer
import Sonarell.NowPlaying
import Sonarell.Utils

// The playback settings: speed, pitch and volume boost (each a reset icon,
// a slider and a number field), crossfade (a switch row and a slider of
// 2 to 30 seconds), ReplayGain (a chip that cycles off, track, album, and
// the pre-amplification in dB) and, on the desktop, exclusive audio. Every
// control acts on the player at once, except the number fields, which apply
// once the typing is done; everything shows the player's values as they
// change. The desktop layout is a card with a title; the mobile one has
// neither title nor exclusive audio.
Item {
    id: root
    objectName: "nowPlayingControlPanel"

    property var theme: Layouts.theme
    readonly property bool mobile: Rendering.isMobile
    // How long a number field waits after a keystroke before applying.
    property int quietPeriod: 500
    readonly property var text: theme.textTheme
    readonly property color ink: theme.textTheme.bodyLarge.color

    readonly property alias speedField: speedField
    readonly property alias pitchField: pitchField
    readonly property alias volumeField: volumeField
    readonly property alias preampField: preampField
    readonly property alias speedSlider: speedSlider
    readonly property alias volumeSlider: volumeSlider
    readonly property alias crossfadeSwitch: crossfadeSwitch
    readonly property alias crossfadeSlider: crossfadeSlider
    readonly property alias crossfadeLabel: crossfadeLabel
    readonly property alias replayGainChip: replayGainChip
    readonly property alias exclusiveAudioSwitch: exclusiveSwitch

    function clamp(value, low, high) {
        return Math.max(low, Math.min(high, value))
    }

    implicitWidth: mobile ? 360 : 300
    implicitHeight: column.implicitHeight

    Material.theme: theme.dark ? Material.Dark : Material.Light
    Material.accent: theme.colorScheme.primary

    component Divider: Rectangle {
        width: parent ? parent.width : 0
        height: 1
        color: root.theme.dividerColor
    }

    component ResetIcon: Item {
        id: icon
        property string name
        property string tooltip
        signal clicked()
        width: 24
        height: 24
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        MaterialIcon {
            anchors.centerIn: parent
            name: icon.name
            color: root.theme.iconTheme.color
        }
        MouseArea {
            id: iconArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: icon.clicked()
        }
        ToolTip.visible: iconArea.containsMouse && tooltip.length > 0
        ToolTip.text: tooltip
        ToolTip.delay: 500
    }

    component Caption: Text {
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: root.text.bodyLarge.font
        color: root.ink
    }

    Column {
        id: column
        width: parent.width

        // The title row (desktop).
        Row {
            visible: !root.mobile
            height: visible ? 56 : 0
            leftPadding: 16
            spacing: 8

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: Localization.CONTROL_PANEL
                textFormat: Text.PlainText
                font: root.text.titleMedium.font
                color: root.text.titleMedium.color
            }
            Rectangle {
                objectName: "betaBadge"
                anchors.verticalCenter: parent.verticalCenter
                width: beta.implicitWidth + 8
                height: beta.implicitHeight + 2
                color: "transparent"
                border.width: 1
                border.color: root.theme.dividerColor
                Text {
                    id: beta
                    anchors.centerIn: parent
                    text: Localization.uppercase(Localization.BETA)
                    textFormat: Text.PlainText
                    font: root.text.labelSmall.font
                    color: root.text.labelMedium.color
                }
            }
        }
        Divider { visible: !root.mobile }

        // Speed, pitch and volume boost.
        Column {
            width: parent.width
            topPadding: 8
            bottomPadding: 8
            leftPadding: 16
            rightPadding: 16
            spacing: 4
            readonly property real inner: width - leftPadding - rightPadding

            Caption { text: Localization.SPEED; width: parent.inner }
            Row {
                width: parent.inner
                spacing: 8
                ResetIcon {
                    objectName: "speedReset"
                    name: "speed"
                    tooltip: Localization.RESET_SPEED
                    onClicked: MediaPlayer.requestSetRate(1.0)
                }
                ScrollableSlider {
                    id: speedSlider
                    objectName: "speedSlider"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 24 - 48 - 2 * parent.spacing
                    min: 0.5
                    max: 1.5
                    value: root.clamp(MediaPlayer.rate, 0.5, 1.5)
                    onChanged: (value) => MediaPlayer.requestSetRate(value)
                    onScrollUp: MediaPlayer.requestSetRate(MediaPlayer.rate + 0.05)
                    onScrollDown: MediaPlayer.requestSetRate(MediaPlayer.rate - 0.05)
                }
                NowPlayingControlPanelField {
                    id: speedField
                    objectName: "speedField"
                    anchors.verticalCenter: parent.verticalCenter
                    kind: "speed"
                    theme: root.theme
                    value: MediaPlayer.rate
                    quietPeriod: root.quietPeriod
                    onApplied: (value) => MediaPlayer.requestSetRate(value)
                }
            }

            Caption { text: Localization.PITCH; width: parent.inner }
            Row {
                width: parent.inner
                spacing: 8
                ResetIcon {
                    objectName: "pitchReset"
                    name: "graphic_eq"
                    tooltip: Localization.RESET_PITCH
                    onClicked: MediaPlayer.requestSetPitch(1.0)
                }
                ScrollableSlider {
                    objectName: "pitchSlider"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 24 - 48 - 2 * parent.spacing
                    min: 0.5
                    max: 1.5
                    value: root.clamp(MediaPlayer.pitch, 0.5, 1.5)
                    onChanged: (value) => MediaPlayer.requestSetPitch(value)
                    onScrollUp: MediaPlayer.requestSetPitch(MediaPlayer.pitch + 0.05)
                    onScrollDown: MediaPlayer.requestSetPitch(MediaPlayer.pitch - 0.05)
                }
                NowPlayingControlPanelField {
                    id: pitchField
                    objectName: "pitchField"
                    anchors.verticalCenter: parent.verticalCenter
                    kind: "pitch"
                    theme: root.theme
                    value: MediaPlayer.pitch
                    quietPeriod: root.quietPeriod
                    onApplied: (value) => MediaPlayer.requestSetPitch(value)
                }
            }

            Caption { text: Localization.VOLUME_BOOST; width: parent.inner }
            Row {
                width: parent.inner
                spacing: 8
                ResetIcon {
                    objectName: "volumeReset"
                    name: "volume_up"
                    onClicked: MediaPlayer.requestSetVolume(100)
                }
                ScrollableSlider {
                    id: volumeSlider
                    objectName: "volumeBoostSlider"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 24 - 48 - 2 * parent.spacing
                    min: 100
                    max: 200
                    value: root.clamp(MediaPlayer.volume, 100, 200)
                    onChanged: (value) => MediaPlayer.requestSetVolume(value)
                    onScrollUp: MediaPlayer.requestSetVolume(MediaPlayer.volume + 5)
                    onScrollDown: MediaPlayer.requestSetVolume(MediaPlayer.volume - 5)
                }
                NowPlayingControlPanelField {
                    id: volumeField
                    objectName: "volumeField"
                    anchors.verticalCenter: parent.verticalCenter
                    kind: "volume"
                    theme: root.theme
                    value: MediaPlayer.volume
                    quietPeriod: root.quietPeriod
                    onApplied: (value) => MediaPlayer.requestSetVolume(value)
                }
            }
        }
        Divider {}

        // Crossfade.
        Column {
            width: parent.width
            bottomPadding: 8

            Item {
                objectName: "crossfadeRow"
                width: parent.width
                height: 48

                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: MediaPlayer.requestSetCrossfadeDuration(MediaPlayer.crossfadeDuration === 0 ? 5000 : 0)
                }
                Caption {
                    id: crossfadeLabel
                    objectName: "crossfadeLabel"
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    anchors.right: crossfadeSwitch.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: NowPlaying.crossfadeLabel(Localization.CROSSFADE, MediaPlayer.crossfadeDuration)
                }
                Switch {
                    id: crossfadeSwitch
                    objectName: "crossfadeSwitch"
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    focusPolicy: Qt.NoFocus
                    checked: MediaPlayer.crossfadeDuration !== 0
                    onToggled: {
                        MediaPlayer.requestSetCrossfadeDuration(checked ? 5000 : 0)
                        // The player's answer decides (it refuses while
                        // exclusive audio is on).
                        checked = Qt.binding(() => MediaPlayer.crossfadeDuration !== 0)
                    }
                }
            }
            ScrollableSlider {
                id: crossfadeSlider
                objectName: "crossfadeSlider"
                x: 16
                width: parent.width - 32
                min: 2
                max: 30
                value: root.clamp(Math.floor(MediaPlayer.crossfadeDuration / 1000), 2, 30)
                interval: 1
                stepSize: 1
                showLabels: true
                labelFormatter: (value) => NowPlaying.crossfadeSliderLabel(value)
                onChanged: (value) => MediaPlayer.requestSetCrossfadeDuration(Math.round(value) * 1000)
                onScrollUp: MediaPlayer.requestSetCrossfadeDuration(NowPlaying.crossfadeAfterWheel(MediaPlayer.crossfadeDuration, true))
                onScrollDown: MediaPlayer.requestSetCrossfadeDuration(NowPlaying.crossfadeAfterWheel(MediaPlayer.crossfadeDuration, false))
            }
        }
        Divider {}

        // ReplayGain and the pre-amplification.
        Column {
            width: parent.width
            leftPadding: 16
            rightPadding: 16
            topPadding: 8
            bottomPadding: 8
            spacing: 8
            readonly property real inner: width - leftPadding - rightPadding

            Item {
                width: parent.inner
                height: Math.max(replayGainCaption.implicitHeight, replayGainChip.implicitHeight)
                Caption {
                    id: replayGainCaption
                    anchors.left: parent.left
                    anchors.right: replayGainChip.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: Localization.REPLAYGAIN
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                }
                Button {
                    id: replayGainChip
                    objectName: "replayGainChip"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    flat: true
                    focusPolicy: Qt.NoFocus
                    font: Layouts.mixedCase(root.text.labelLarge.font)
                    text: MediaPlayer.replayGain === MediaPlayer.ReplayGainTrack ? Localization.TRACK
                        : MediaPlayer.replayGain === MediaPlayer.ReplayGainAlbum ? Localization.ALBUM
                        : Localization.OFF
                    Material.elevation: 0
                    background: Rectangle {
                        implicitHeight: 32
                        radius: 16
                        color: replayGainChip.down ? Layouts.withOpacity(root.ink, 0.16)
                             : replayGainChip.hovered ? Layouts.withOpacity(root.ink, 0.12)
                             : Layouts.withOpacity(root.ink, 0.08)
                    }
                    contentItem: Text {
                        text: replayGainChip.text
                        textFormat: Text.PlainText
                        font: replayGainChip.font
                        color: root.ink
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    onClicked: MediaPlayer.requestSetReplayGain(NowPlaying.nextReplayGain(MediaPlayer.replayGain))
                }
            }
            Item {
                width: parent.inner
                height: 32
                Caption {
                    anchors.left: parent.left
                    anchors.right: preampField.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: Localization.PREAMP_GAIN
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                }
                NowPlayingControlPanelField {
                    id: preampField
                    objectName: "preampField"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    kind: "preamp"
                    theme: root.theme
                    value: MediaPlayer.replayGainPreamp
                    quietPeriod: root.quietPeriod
                    onApplied: (value) => MediaPlayer.requestSetReplayGainPreamp(value)
                }
            }
        }

        // Exclusive audio (desktop).
        Divider { visible: !root.mobile }
        Item {
            objectName: "exclusiveAudioRow"
            visible: !root.mobile
            width: parent.width
            height: visible ? 48 : 0

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: MediaPlayer.requestSetExclusiveAudio(!MediaPlayer.exclusiveAudio)
            }
            Caption {
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.right: exclusiveSwitch.left
                anchors.verticalCenter: parent.verticalCenter
                text: Localization.EXCLUSIVE_AUDIO
                maximumLineCount: 1
            }
            Switch {
                id: exclusiveSwitch
                objectName: "exclusiveAudioSwitch"
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                focusPolicy: Qt.NoFocus
                checked: MediaPlayer.exclusiveAudio
                onToggled: {
                    MediaPlayer.requestSetExclusiveAudio(checked)
                    checked = Qt.binding(() => MediaPlayer.exclusiveAudio)
                }
            }
        }

        // Room for an on-screen keyboard (mobile).
        Item {
            visible: root.mobile
            width: parent.width
            height: visible ? 16 + WindowInsets.bottom : 0
        }
    }
}
