import QtQuick
import QtQuick.Controls

import Sonarell.Layouts
import Sonarell.NowPlaying
import Sonarell.Utils

// A number field of the control panel (48 x 32): it keeps only what its kind
// takes ("speed", "pitch" and "preamp" a decimal point, "preamp" a leading
// minus, "volume" digits alone), and applies the value once the typing is
// done: on Enter, when it loses the focus, or after `quietPeriod` ms without
// a keystroke; a value outside the field's range is not applied. While it
// has the focus the player's changes leave its text alone; otherwise it
// shows `value` in its format.
DefaultTextFormField {
    id: root

    required property string kind
    // The value it shows.
    property real value: 0
    property int quietPeriod: 500
    property var theme: Layouts.theme
    readonly property string formatted: kind === "volume" ? NowPlaying.volumeField(value) : NowPlaying.decimalField(value)
    // The text applied last; a commit of the same text does nothing.
    property string committedText: ""

    // A value to apply.
    signal applied(real value)

    function refresh() {
        if (!activeFocus)
            text = formatted
    }
    function commit() {
        quiet.stop()
        if (text === committedText)
            return
        committedText = text
        const value = NowPlaying.commitField(kind, text)
        if (value !== undefined)
            root.applied(value)
    }

    implicitWidth: 48
    implicitHeight: 32
    width: 48
    height: 32
    horizontalAlignment: TextInput.AlignHCenter
    verticalAlignment: TextInput.AlignVCenter
    inputMethodHints: Qt.ImhFormattedNumbersOnly
    placeholderText: "NaN"
    font: theme.textTheme.bodyLarge.font
    color: theme.textTheme.bodyLarge.color
    leftPadding: 4
    rightPadding: 4
    topPadding: 4
    bottomPadding: 6

    onFormattedChanged: refresh()
    onActiveFocusChanged: {
        if (activeFocus) {
            committedText = text
        } else {
            commit()
            text = formatted
        }
    }
    onTextEdited: {
        const kept = NowPlaying.filterField(kind, text)
        if (kept !== text) {
            const cursor = Math.max(0, cursorPosition - (text.length - kept.length))
            text = kept
            cursorPosition = Math.min(cursor, kept.length)
        }
        quiet.restart()
    }
    onAccepted: commit()
    Component.onCompleted: {
        text = formatted
        committedText = text
    }

    Timer {
        id: quiet
        interval: root.quietPeriod
        onTriggered: root.commit()
    }
}
