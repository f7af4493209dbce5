import QtQuick
import QtTest
import Sonarell.Utils
import UtilsTest

Item {
    id: root
    width: 400
    height: 300

    KeyboardShortcutsListener {
        id: listener
        anchors.fill: parent

        Column {
            DefaultTextFormField {
                id: field
                width: 200
            }
            ShowAllButton {
                id: button
            }
        }
    }

    TestCase {
        name: "KeyboardShortcuts"
        when: windowShown

        function init() {
            FakeActions.clear()
            FakeActions.isRefreshing = false
            FakeActions.poppable = true
            field.text = ""
            field.focus = false
            listener.forceActiveFocus()
            verify(!field.activeFocus)
        }

        function test_keys_data() {
            return [
                { tag: "Space", key: Qt.Key_Space, modifiers: Qt.NoModifier, calls: ["playOrPause"] },
                { tag: "media next", key: Qt.Key_MediaNext, modifiers: Qt.NoModifier, calls: ["next"] },
                { tag: "Ctrl+F", key: Qt.Key_F, modifiers: Qt.ControlModifier, calls: ["focusSearch"] },
                { tag: "Ctrl+S", key: Qt.Key_S, modifiers: Qt.ControlModifier, calls: ["focusSearch"] },
                { tag: "Ctrl+Shift+F", key: Qt.Key_F, modifiers: Qt.ControlModifier | Qt.ShiftModifier, calls: [] },
                { tag: "Ctrl+Q", key: Qt.Key_Q, modifiers: Qt.ControlModifier, calls: ["requestClose"] },
                { tag: "Ctrl+R", key: Qt.Key_R, modifiers: Qt.ControlModifier, calls: ["refresh"] },
                { tag: "Ctrl+Left", key: Qt.Key_Left, modifiers: Qt.ControlModifier, calls: ["pop"] },
                { tag: "Ctrl+2", key: Qt.Key_2, modifiers: Qt.ControlModifier, calls: ["go /media-library/tracks"] },
                { tag: "Ctrl+keypad 2", key: Qt.Key_2, modifiers: Qt.ControlModifier | Qt.KeypadModifier, calls: [] },
                { tag: "Ctrl+6", key: Qt.Key_6, modifiers: Qt.ControlModifier, calls: ["go /media-library/playlists"] },
            ]
        }

        function test_keys(data) {
            keyClick(data.key, data.modifiers)
            compare(FakeActions.calls, data.calls)
        }

        function test_heldSpaceRepeats() {
            keyPress(Qt.Key_Space)
            keyPress(Qt.Key_Space, Qt.NoModifier, -1)
            keyRelease(Qt.Key_Space)
            verify(FakeActions.calls.length >= 1)
            for (const call of FakeActions.calls)
                compare(call, "playOrPause")
        }

        // A scan runs: Ctrl+R shows the warning and starts nothing.
        function test_refreshWhileRefreshing() {
            FakeActions.isRefreshing = true
            keyClick(Qt.Key_R, Qt.ControlModifier)
            compare(FakeActions.calls.length, 1)
            verify(FakeActions.calls[0].startsWith("message "))
        }

        function test_backOnTheLastPage() {
            FakeActions.poppable = false
            keyClick(Qt.Key_Left, Qt.ControlModifier)
            compare(FakeActions.calls, [])
        }

        // In the field the keys type and edit; the table stays quiet.
        function test_fieldKeepsItsKeys() {
            field.forceActiveFocus()
            keyClick(Qt.Key_A)
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_B)
            compare(field.text, "a b")
            keyClick(Qt.Key_Left, Qt.ControlModifier)
            keyClick(Qt.Key_F, Qt.ControlModifier)
            keyClick(Qt.Key_R, Qt.ControlModifier)
            keyClick(Qt.Key_Q, Qt.ControlModifier)
            keyClick(Qt.Key_1, Qt.ControlModifier)
            compare(FakeActions.calls, [])
            verify(field.cursorPosition < 3)
            // Keys outside the table still leave the field.
            keyClick(Qt.Key_Escape)
            compare(field.activeFocus, true)
        }

        // Clicking a control does not take the focus, so Space still plays.
        function test_buttonsTakeNoFocus() {
            mouseClick(button)
            verify(!button.activeFocus)
            keyClick(Qt.Key_Space)
            compare(FakeActions.calls, ["playOrPause"])
        }
    }
}
