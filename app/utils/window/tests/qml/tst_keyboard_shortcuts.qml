import QtQuick
import QtTest
import Sonarell.Layouts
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
            // A view that takes the focus and every key it is given.
            Item {
                id: greedy
                width: 50
                height: 50
                activeFocusOnTab: true
                Keys.onPressed: (event) => { event.accepted = true }
            }
        }
    }

    // Outside the listener: where the focus may land after a menu closed.
    Item {
        id: outside
        x: 350
        y: 250
        width: 50
        height: 50
        Keys.onPressed: (event) => { event.accepted = true }
    }

    TestCase {
        name: "KeyboardShortcuts"
        when: windowShown

        // A theme of its own (immediate animations), whatever ran before.
        function initTestCase() {
            TestHost.useTheme(0, 2, 0, 0)
        }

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
        }

        // Escape leaves the field; the table works again at once.
        function test_escapeLeavesTheField() {
            field.forceActiveFocus()
            keyClick(Qt.Key_A)
            keyClick(Qt.Key_Escape)
            verify(!field.activeFocus)
            verify(listener.activeFocus)
            compare(field.text, "a")
            keyClick(Qt.Key_Space)
            compare(FakeActions.calls, ["playOrPause"])
            compare(field.text, "a")
        }

        // A click on the content outside the field takes the focus from it.
        function test_clickOutsideLeavesTheField() {
            field.forceActiveFocus()
            mouseClick(listener, 300, 200)
            verify(!field.activeFocus)
            keyClick(Qt.Key_Space)
            compare(FakeActions.calls, ["playOrPause"])
            // A click in the field keeps it.
            mouseClick(field, 5, field.height / 2)
            verify(field.activeFocus)
            keyClick(Qt.Key_Space)
            compare(field.text, " ")
            compare(FakeActions.calls, ["playOrPause"])
        }

        // The table works wherever the focus is: in a view that takes every
        // key, or outside the listener (where a closed menu may leave it).
        function test_shortcutsWhateverHasTheFocus_data() {
            return [{ tag: "greedy view", item: greedy }, { tag: "outside", item: outside }]
        }
        function test_shortcutsWhateverHasTheFocus(data) {
            data.item.forceActiveFocus()
            verify(data.item.activeFocus)
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_2, Qt.ControlModifier)
            compare(FakeActions.calls, ["playOrPause", "go /media-library/tracks"])
        }

        // After an entry of a menu was chosen the table still works.
        function test_shortcutsAfterAMenu() {
            let chosen = null
            const menu = PopupMenus.showMaterialMenu(button, [{ value: 7, text: "Title" }, { value: 8, text: "Year" }],
                                                     PopupMenus.cornerOf(button), true, value => { chosen = value })
            verify(menu)
            tryCompare(menu, "opened", true)
            // Keys go to the open menu, not to the table.
            keyClick(Qt.Key_Space)
            compare(FakeActions.calls, [])
            const entry = findChild(menu.contentItem, "menuEntry1")
            verify(entry)
            mouseClick(entry)
            tryCompare(menu, "visible", false)
            compare(chosen, 8)
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_3, Qt.ControlModifier)
            compare(FakeActions.calls, ["playOrPause", "go /media-library/artists"])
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
