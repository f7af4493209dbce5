import QtQuick
import QtTest

import NowPlayingTest
import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.MediaPlayer
import Sonarell.NowPlaying
import Sonarell.Ui

// The control panel on the real coordinator (libmpv on the null output).
Item {
    id: window
    width: 1280
    height: 720

    property var volumes: []
    property var crossfades: []
    Connections {
        target: MediaPlayer
        function onVolumeChanged() { window.volumes = window.volumes.concat([MediaPlayer.volume]) }
        function onCrossfadeDurationChanged() { window.crossfades = window.crossfades.concat([MediaPlayer.crossfadeDuration]) }
    }

    TestCase {
        name: "NowPlayingControlPanel"
        when: windowShown

        property var dialog: null

        function init() {
            TestHost.useTheme(0, 2)
            TestHost.open("A", false, false)
            MediaPlayer.requestSetExclusiveAudio(false)
            MediaPlayer.requestSetCrossfadeDuration(0)
            MediaPlayer.requestSetRate(1.0)
            MediaPlayer.requestSetPitch(1.0)
            MediaPlayer.requestSetReplayGainPreamp(0)
            TestHost.setVolume(100)
            tryCompare(MediaPlayer, "crossfadeDuration", 0, 20000)
            tryCompare(MediaPlayer, "exclusiveAudio", false)
            tryCompare(MediaPlayer, "rate", 1.0)
            tryCompare(MediaPlayer, "pitch", 1.0)
            tryCompare(MediaPlayer, "replayGainPreamp", 0)
        }
        function cleanup() {
            if (dialog)
                dialog.close()
            tryVerify(() => findChild(window.Window.window.contentItem, "nowPlayingControlPanelDialog") === null, 5000)
            dialog = null
        }

        function open() {
            dialog = NowPlayingControlPanel.show(window)
            verify(dialog)
            tryCompare(dialog, "opened", true)
            return dialog.panel
        }

        // Types into a field: clears it, then one key per character.
        function typeInto(field, text) {
            mouseClick(field)
            tryCompare(field, "activeFocus", true)
            field.selectAll()
            keyClick(Qt.Key_Backspace)
            for (const c of text)
                keyClick(c === "-" ? Qt.Key_Minus : c === "." ? Qt.Key_Period : c)
        }

        // Typing "150" applies 150 once the typing is done, never 1 or 15.
        function test_volumeBoostTyped() {
            const panel = open()
            panel.quietPeriod = 600000
            window.volumes = []
            typeInto(panel.volumeField, "150")
            compare(panel.volumeField.text, "150")
            keyClick(Qt.Key_Return)
            tryCompare(MediaPlayer, "volume", 150)
            verify(window.volumes.indexOf(1) < 0, JSON.stringify(window.volumes))
            verify(window.volumes.indexOf(15) < 0, JSON.stringify(window.volumes))
            // The slider of 100 .. 200 shows it in its middle.
            compare(panel.volumeSlider.value, 150)
        }

        // A pause in the typing applies the value too.
        function test_quietPeriodApplies() {
            const panel = open()
            panel.quietPeriod = 50
            typeInto(panel.speedField, "1.2")
            tryCompare(MediaPlayer, "rate", 1.2)
            verify(panel.speedField.activeFocus)
        }

        // A value outside the range is not applied; the field shows the
        // player's value again once it loses the focus.
        function test_outOfRangeIgnored() {
            const panel = open()
            panel.quietPeriod = 600000
            typeInto(panel.speedField, "0")
            keyClick(Qt.Key_Return)
            typeInto(panel.pitchField, "1.3")
            keyClick(Qt.Key_Return)
            tryCompare(MediaPlayer, "pitch", 1.3)
            compare(MediaPlayer.rate, 1.0)
            compare(panel.speedField.text, "1.00")
        }

        // Only what a field takes can be typed: no letters, no sign where
        // there is none; the pre-amplification takes a minus.
        function test_filtering() {
            const panel = open()
            panel.quietPeriod = 600000
            typeInto(panel.volumeField, "1a.5")
            compare(panel.volumeField.text, "15")
            typeInto(panel.speedField, "-1.5")
            compare(panel.speedField.text, "1.5")
            typeInto(panel.preampField, "-6")
            compare(panel.preampField.text, "-6")
            keyClick(Qt.Key_Return)
            tryCompare(MediaPlayer, "replayGainPreamp", -6)
            // Emptied, it falls back to 0 dB.
            typeInto(panel.preampField, "")
            keyClick(Qt.Key_Return)
            tryCompare(MediaPlayer, "replayGainPreamp", 0)
            compare(NowPlaying.decimalField(MediaPlayer.replayGainPreamp), "0.00")
        }

        // While a field is being typed in, the player's changes leave it
        // alone; the other fields follow.
        function test_focusedFieldKeepsItsText() {
            const panel = open()
            panel.quietPeriod = 600000
            typeInto(panel.speedField, "1.3")
            MediaPlayer.requestSetRate(1.25)
            MediaPlayer.requestSetPitch(1.1)
            tryCompare(panel.pitchField, "text", "1.10")
            tryCompare(MediaPlayer, "rate", 1.25)
            compare(panel.speedField.text, "1.3")
        }

        // The wheel steps the crossfade by a second within 2 .. 30 seconds:
        // from off it turns crossfading on at 2 seconds, down as well as up.
        function test_crossfadeWheel() {
            const panel = open()
            const slider = panel.crossfadeSlider
            compare(panel.crossfadeSwitch.checked, false)
            window.crossfades = []
            mouseWheel(slider, slider.width / 2, slider.height / 2, 0, -120)
            tryCompare(MediaPlayer, "crossfadeDuration", 2000, 20000)
            tryCompare(panel.crossfadeSwitch, "checked", true)
            MediaPlayer.requestSetCrossfadeDuration(0)
            tryCompare(MediaPlayer, "crossfadeDuration", 0, 20000)
            tryCompare(panel.crossfadeSwitch, "checked", false)
            window.crossfades = []
            mouseWheel(slider, slider.width / 2, slider.height / 2, 0, 120)
            tryCompare(MediaPlayer, "crossfadeDuration", 2000, 20000)
            // Every request has been answered once this one has.
            TestHost.setVolume(100)
            verify(window.crossfades.every(v => v === 2000), JSON.stringify(window.crossfades))
            verify(panel.crossfadeSwitch.checked)
            compare(panel.crossfadeLabel.text, NowPlaying.crossfadeLabel(Localization.CROSSFADE, 2000))
            MediaPlayer.requestSetCrossfadeDuration(30000)
            tryCompare(MediaPlayer, "crossfadeDuration", 30000)
            window.crossfades = []
            mouseWheel(slider, slider.width / 2, slider.height / 2, 0, 120)
            mouseWheel(slider, slider.width / 2, slider.height / 2, 0, -120)
            tryCompare(MediaPlayer, "crossfadeDuration", 29000)
            TestHost.setVolume(100)
            verify(window.crossfades.every(v => v <= 30000), JSON.stringify(window.crossfades))
            compare(MediaPlayer.crossfadeDuration, 29000)
        }

        // Crossfade cannot be switched on while exclusive audio is on: the
        // switch shows the player's answer.
        function test_crossfadeRefusedUnderExclusiveAudio() {
            const panel = open()
            MediaPlayer.requestSetExclusiveAudio(true)
            tryCompare(MediaPlayer, "exclusiveAudio", true)
            tryCompare(panel.exclusiveAudioSwitch, "checked", true)
            mouseClick(panel.crossfadeSwitch)
            wait(0)
            tryCompare(panel.crossfadeSwitch, "checked", false)
            compare(MediaPlayer.crossfadeDuration, 0)
            MediaPlayer.requestSetExclusiveAudio(false)
            tryCompare(MediaPlayer, "exclusiveAudio", false)
        }

        function test_replayGainChipCycles() {
            const panel = open()
            MediaPlayer.requestSetReplayGain(MediaPlayer.ReplayGainOff)
            tryCompare(panel.replayGainChip, "text", Localization.OFF)
            mouseClick(panel.replayGainChip)
            tryCompare(panel.replayGainChip, "text", Localization.TRACK)
            mouseClick(panel.replayGainChip)
            tryCompare(panel.replayGainChip, "text", Localization.ALBUM)
            mouseClick(panel.replayGainChip)
            tryCompare(panel.replayGainChip, "text", Localization.OFF)
        }

        // From the library the card sits 16 above the bar (84 high under
        // Material 2, 94 under Material 3).
        function test_placement_data() {
            return [{ tag: "Material 2", standard: 2, bar: 84 }, { tag: "Material 3", standard: 3, bar: 94 }]
        }
        function test_placement(data) {
            TestHost.useTheme(0, data.standard)
            Router.go("/media-library/albums")
            open()
            tryCompare(dialog, "y", window.Window.window.height - 16 - data.bar - dialog.height)
            compare(dialog.x + dialog.width, window.Window.window.width - 16)
            compare(dialog.width, 300)
        }
    }
}
