import QtQuick
import QtQuick.Controls

import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.Ui
import Sonarell.Utils

// The now-playing section: lyrics sizes, background pictures, lyrics
// alignment and font, the bar's colours, what happens on play, the audio
// format label, the mix after the queue, playlists added to the queue and
// crossfading. The crossfade rows follow the media player.
SettingsSection {
    id: section
    objectName: "nowPlayingScreenSection"

    title: Localization.SETTINGS_SECTION_NOW_PLAYING_TITLE
    subtitle: Localization.SETTINGS_SECTION_NOW_PLAYING_SUBTITLE
    desktopPadding: 48

    readonly property bool desktop: !Rendering.isMobile
    // The crossfade while its slider is held; null otherwise.
    property var crossfadePreview: null
    readonly property int crossfadeSeconds: Math.round(NowPlayingSettings.crossfadeDuration / 1000)

    function whole(v) { return String(Math.round(v)) }
    // Both lyrics sizes a step up (1) or down (-1), within 12..128.
    function stepLyricsSizes(step) {
        const clamp = (v) => Math.max(12, Math.min(128, Math.round(v) + step))
        const unfocused = clamp(NowPlayingSettings.unfocusedFontSize)
        const focused = clamp(NowPlayingSettings.focusedFontSize)
        if (unfocused !== Math.round(NowPlayingSettings.unfocusedFontSize)
                || focused !== Math.round(NowPlayingSettings.focusedFontSize))
            NowPlayingSettings.setLyricsSizes(unfocused, Math.max(unfocused, focused))
    }

    // A row with a switch: the switch sets its value, a tap on the row the
    // opposite of the current one.
    component SwitchRow: ListItem {
        id: row
        property bool switchedOn: false
        // Off: a tap reports tapped() instead of the opposite value.
        property bool tapToggles: true
        signal toggled(bool value)
        signal tapped()
        width: section.rowWidth
        onClicked: tapToggles ? row.toggled(!row.switchedOn) : row.tapped()
        trailing: Component {
            Switch {
                objectName: "rowSwitch"
                checked: row.switchedOn
                enabled: row.enabled
                focusPolicy: Qt.NoFocus
                // The switch moved itself: it goes back to showing what is
                // stored, and moves when the save has ended (after a failed
                // save it stays at the stored value).
                onToggled: {
                    const value = checked
                    checked = Qt.binding(() => row.switchedOn)
                    row.toggled(value)
                }
            }
        }
    }

    // The round icon badge of a row.
    component Badge: Rectangle {
        property string icon
        width: 40
        height: 40
        radius: 20
        color: Rendering.colorOr(Layouts.theme.colorScheme.primaryContainer, Layouts.theme.colorScheme.primary)
        MaterialIcon {
            anchors.centerIn: parent
            name: parent.icon
            size: 24
            color: Rendering.colorOr(Layouts.theme.colorScheme.onPrimaryContainer, Layouts.theme.colorScheme.onPrimary)
        }
    }

    Label {
        objectName: "lyricsSizeText"
        width: section.rowWidth
        leftPadding: 16
        rightPadding: 16
        topPadding: 0
        bottomPadding: 8
        textFormat: Text.PlainText
        text: Localization.LYRICS_SIZE + " " + section.whole(NowPlayingSettings.unfocusedFontSize) + "/"
              + section.whole(NowPlayingSettings.focusedFontSize)
        font: Layouts.theme.textTheme.bodyLarge.font
        color: Layouts.theme.colorScheme.onSurface
    }

    Item {
        width: section.rowWidth
        height: 64
        ScrollableSlider {
            id: sizesSlider
            objectName: "lyricsSizeSlider"
            // The wheel scrolls the page unless the slider has the focus.
            wheelNeedsFocus: true
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            min: 12
            max: 128
            stepSize: 1
            interval: 4
            showLabels: true
            values: [NowPlayingSettings.unfocusedFontSize, NowPlayingSettings.focusedFontSize]
            labelFormatter: (v) => (section.desktop ? [12, 28, 64, 128] : [12, 24, 48, 128]).indexOf(Math.round(v)) >= 0
                                   ? section.whole(v) : ""
            onChanged: (value) => NowPlayingSettings.setLyricsSizes(Math.round(value[0]), Math.round(value[1]))
            // The wheel, as on every slider: up raises both sizes by one,
            // down lowers them, each kept within 12..128.
            onScrollUp: section.stepLyricsSizes(1)
            onScrollDown: section.stepLyricsSizes(-1)
        }
    }

    Item { width: 1; height: 16 }

    ThemedButton {
        objectName: "backgroundImagesButton"
        visible: section.desktop
        kind: "text"
        x: 16 - Rendering.textButtonPadding
        text: Rendering.label(Localization.MODIFY_BACKGROUND_IMAGES)
        onClicked: NowPlayingSettings.openBackgroundFolder()
    }
    Item { width: 1; height: section.desktop ? 16 : 0 }

    ListItem {
        objectName: "lyricsAlignmentRow"
        width: section.rowWidth
        title: Localization.LYRICS_ALIGNMENT
        subtitle: NowPlayingSettings.textAlignLabel
        leading: Component { Badge { icon: NowPlayingSettings.textAlignIcon } }
        onClicked: NowPlayingSettings.chooseTextAlign()
    }

    ListItem {
        objectName: "lyricsFontRow"
        visible: section.desktop
        width: section.rowWidth
        title: Localization.LYRICS_FONT_FAMILY
        subtitle: NowPlayingSettings.fontFamily.trim().length > 0 ? NowPlayingSettings.fontFamily : Localization.DEFAULT
        leading: Component { Badge { icon: "text_format" } }
        onClicked: NowPlayingSettings.chooseFontFamily()
    }

    SwitchRow {
        objectName: "colorPaletteRow"
        visible: section.desktop
        enabled: Rendering.isMaterial2
        title: Localization.USE_COLOR_PALETTE
        switchedOn: NowPlayingSettings.colorPalette
        onToggled: (value) => NowPlayingSettings.setColorPalette(value)
    }

    SwitchRow {
        objectName: "rippleRow"
        visible: !section.desktop
        enabled: Rendering.isMaterial2
        title: Localization.USE_COLOR_PALETTE
        switchedOn: NowPlayingSettings.ripple
        onToggled: (value) => NowPlayingSettings.setRipple(value)
    }

    SwitchRow {
        objectName: "displayUponPlayRow"
        title: Localization.DISPLAY_UPON_PLAYBACK
        switchedOn: NowPlayingSettings.displayUponPlay
        onToggled: (value) => NowPlayingSettings.setDisplayUponPlay(value)
    }

    SwitchRow {
        objectName: "audioFormatRow"
        title: Localization.DISPLAY_AUDIO_FORMAT
        switchedOn: NowPlayingSettings.audioFormat
        onToggled: (value) => NowPlayingSettings.setAudioFormat(value)
    }

    SwitchRow {
        objectName: "startMixRow"
        title: Localization.START_MIX_AFTER_ENDING
        switchedOn: NowPlayingSettings.startMixAfterEnding
        onToggled: (value) => NowPlayingSettings.setMix(value)
        // The row: on when the queue has no mix, else off.
        tapToggles: false
        onTapped: NowPlayingSettings.mixOrUnmix()
    }

    SwitchRow {
        objectName: "addPlaylistRow"
        title: Localization.ADD_PLAYLIST_TO_NOW_PLAYING
        switchedOn: NowPlayingSettings.addPlaylistToNowPlaying
        onToggled: (value) => NowPlayingSettings.setAddPlaylistToNowPlaying(value)
    }

    Item { width: 1; height: 8 }

    Label {
        objectName: "crossfadeText"
        width: section.rowWidth
        leftPadding: 16
        rightPadding: 16
        textFormat: Text.PlainText
        text: Localization.CROSSFADE_DURATION + " "
              + (section.crossfadePreview !== null ? section.crossfadePreview
                                                   : Math.max(2, Math.min(30, section.crossfadeSeconds))) + "s"
        font: Layouts.theme.textTheme.bodyLarge.font
        color: Layouts.theme.colorScheme.onSurface
    }

    Item { width: 1; height: 8 }

    Item {
        width: section.rowWidth
        height: 64
        ScrollableSlider {
            id: crossfadeSlider
            objectName: "crossfadeSlider"
            // The wheel scrolls the page unless the slider has the focus.
            wheelNeedsFocus: true
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            min: 2
            max: 30
            stepSize: 1
            interval: 1
            showLabels: true
            value: Math.max(2, Math.min(30, section.crossfadeSeconds))
            labelFormatter: (v) => [2, 5, 30].indexOf(Math.round(v)) >= 0 ? Math.round(v) + "s" : ""
            // A drag shows its value and is applied when let go.
            onChanged: (value) => section.crossfadePreview = Math.round(value)
            onScrollUp: NowPlayingSettings.wheelCrossfade(1)
            onScrollDown: NowPlayingSettings.wheelCrossfade(-1)
        }
        Connections {
            target: crossfadeSlider.slider
            function onPressedChanged() {
                if (crossfadeSlider.slider.pressed || section.crossfadePreview === null)
                    return
                const seconds = section.crossfadePreview
                section.crossfadePreview = null
                NowPlayingSettings.applyCrossfadeSeconds(seconds)
            }
        }
    }

    Item { width: 1; height: 8 }

    SwitchRow {
        objectName: "crossfadeRow"
        title: Localization.CROSSFADE_BETWEEN_TRACKS
        switchedOn: NowPlayingSettings.crossfadeDuration > 0
        onToggled: (value) => NowPlayingSettings.setCrossfadeEnabled(value)
    }
}
