import QtQuick
import QtQuick.Controls
import QtTest
import Sonarell.Layouts
import Sonarell.Utils
import DialogsTest

// Run with the mobile layout selected: the dialogs open as bottom sheets.
Item {
    id: root
    width: 400
    height: 700

    DialogPresenter { id: presenter }

    TestCase {
        id: test
        name: "MobileDialogs"
        when: windowShown

        property var result: "unset"
        property bool answered: false

        function init() {
            result = "unset"
            answered = false
        }

        function cleanup() {
            for (let i = 0; i < 20 && presenter.openDialogs.length > 0; ++i) {
                const dialog = presenter.openDialogs[presenter.openDialogs.length - 1]
                dialog.dismissible = true
                dialog.dismiss()
                wait(10)
            }
            tryVerify(() => TestHost.pending() === 0)
        }

        function take(task) {
            task.then(function (value) { test.result = value; test.answered = true })
        }

        function inside(item, ancestor) {
            for (let p = item; p; p = p.parent)
                if (p === ancestor)
                    return true
            return false
        }

        // The top-most dialog's sheet, opened at the bottom edge.
        function topSheet() {
            compare(Layouts.theme.layoutVariant, 2)
            tryVerify(() => presenter.openDialogs.length > 0)
            const dialog = presenter.openDialogs[presenter.openDialogs.length - 1]
            const sheet = dialog.sheet
            verify(sheet instanceof Drawer, "a Drawer shows the dialog")
            compare(sheet.edge, Qt.BottomEdge)
            verify(sheet.modal)
            tryCompare(sheet, "opened", true)
            compare(dialog.visible, false)
            tryCompare(sheet, "position", 1)
            fuzzyCompare(sheet.y + sheet.height, root.height, 1)
            compare(sheet.width, root.width)
            verify(inside(dialog.contentItem, sheet.contentItem), "the content is in the sheet")
            verify(dialog.contentItem.visible && dialog.contentItem.height > 0)
            return sheet
        }

        function tapOutside() { mouseClick(root, root.width / 2, 10) }

        function test_message_data() {
            return [{ tag: "ok button" }, { tag: "outside" }, { tag: "escape" }]
        }
        function test_message(data) {
            take(Dialogs.message("Title", "<b>plain</b>"))
            const sheet = topSheet()
            const dialog = sheet.dialog
            compare(dialog.contentItem.text, "<b>plain</b>")
            verify(inside(dialog.header, sheet.contentItem), "the title is in the sheet")
            if (data.tag === "ok button")
                mouseClick(findChild(dialog.footer, "okButton"))
            else if (data.tag === "outside")
                tapOutside()
            else
                keyClick(Qt.Key_Escape)
            tryVerify(() => test.answered)
            compare(test.result, undefined)
            tryCompare(presenter.openDialogs, "length", 0)
        }

        // With actions, a tap outside after tapping a row chooses nothing;
        // OK keeps the tapped row.
        function test_selection_data() {
            return [
                { tag: "outside", end: "outside", result: undefined },
                { tag: "escape", end: "escape", result: undefined },
                { tag: "ok", end: "ok", result: 1 }
            ]
        }
        function test_selection(data) {
            take(Dialogs.selection("Pick", ["a", "b", "c"], 0, true, true))
            const sheet = topSheet()
            const dialog = sheet.dialog
            const list = findChild(dialog.contentItem, "selectionList")
            tryVerify(() => list.itemAtIndex(1) !== null)
            mouseClick(list.itemAtIndex(1))
            compare(dialog.chosen, 1)
            verify(sheet.opened)
            if (data.end === "ok")
                mouseClick(findChild(dialog.footer, "okButton"))
            else if (data.end === "escape")
                keyClick(Qt.Key_Escape)
            else
                tapOutside()
            tryVerify(() => test.answered)
            compare(test.result, data.result)
        }

        // A sheet that is not dismissible stays on a tap outside.
        function test_notDismissible() {
            take(Dialogs.confirmation("Sure?", "Really", "", "", false))
            const sheet = topSheet()
            compare(sheet.interactive, false)
            tapOutside()
            wait(100)
            verify(sheet.opened)
            verify(!test.answered)
        }
    }
}
