import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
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

    // A window styled as the program's is under the dark theme.
    Component {
        id: darkWindowComponent
        ApplicationWindow {
            property alias presenter: windowPresenter
            width: 400
            height: 700
            visible: true
            Material.theme: Material.Dark
            Material.accent: Layouts.theme.colorScheme.secondary
            Material.foreground: Layouts.theme.colorScheme.onSurface
            Material.background: Layouts.theme.scaffoldBackgroundColor
            DialogPresenter { id: windowPresenter; register: false }
        }
    }

    TestCase {
        id: test
        name: "MobileDialogs"
        when: windowShown

        property var result: "unset"
        property bool answered: false

        function init() {
            result = "unset"
            answered = false
            presenter.keyboardHeight = 0
            WindowInsets.bottom = 0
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
            verify(inside(contentOf(dialog), sheet.contentItem), "the content is in the sheet")
            verify(contentOf(dialog).visible && contentOf(dialog).height > 0)
            return sheet
        }

        // The dialog's parts, also while a sheet holds them.
        function contentOf(dialog) { return dialog.sheet && dialog.sheet.held && dialog.sheet.held.content || dialog.contentItem }
        function headerOf(dialog) { return dialog.sheet && dialog.sheet.held && dialog.sheet.held.header || dialog.header }
        function footerOf(dialog) { return dialog.sheet && dialog.sheet.held && dialog.sheet.held.footer || dialog.footer }

        function tapOutside() { mouseClick(root, root.width / 2, 10) }

        function sceneRect(item) {
            const p = item.mapToItem(null, 0, 0)
            return { x: p.x, y: p.y, bottom: p.y + item.height, right: p.x + item.width }
        }

        function entryCount() {
            let count = 0
            const names = TestHost.playlistNames()
            for (let i = 0; i < names.length; ++i)
                count += TestHost.entriesOf(i).length
            return count
        }

        // The input sheet: the field at 16 px and a filled action button,
        // 4 px apart, 4 px below the sheet's 8 px padding; no heading, no
        // CANCEL. It rises above the on-screen keyboard and comes back down.
        function test_inputSheet() {
            take(Dialogs.createPlaylist())
            const sheet = topSheet()
            const dialog = sheet.dialog
            const field = dialog.field
            const action = dialog.sheetAction
            verify(inside(field, sheet.contentItem), "the field is in the sheet")
            verify(inside(action, sheet.contentItem), "the action is in the sheet")
            verify(!inside(headerOf(dialog), sheet.contentItem), "no heading")
            verify(!inside(findChild(footerOf(dialog), "cancelButton"), sheet.contentItem), "no CANCEL")
            compare(field.font.pixelSize, 16)
            compare(action.kind, "filled")
            compare(action.text, dialog.options.action)
            verify(action.visible && action.height > 0)
            const f = sceneRect(field)
            const a = sceneRect(action)
            fuzzyCompare(f.y - sheet.y, 12, 0.5)
            fuzzyCompare(a.y - f.bottom, 4, 0.5)
            fuzzyCompare(root.height - a.bottom, 8, 0.5)
            fuzzyCompare(f.x, 8, 0.5)

            // The keyboard covers the lower 300 pixels: everything rises.
            presenter.keyboardHeight = 300
            tryVerify(() => Math.abs(root.height - 300 - sceneRect(action).bottom - 8) < 0.5,
                      1000, "the action sits above the keyboard")
            fuzzyCompare(sheet.y + sheet.height, root.height, 1)
            verify(sceneRect(field).bottom < root.height - 300)
            presenter.keyboardHeight = 0
            tryVerify(() => Math.abs(root.height - sceneRect(action).bottom - 8) < 0.5)

            // A blank name keeps the sheet open; the action creates.
            field.forceActiveFocus()
            field.text = "   "
            mouseClick(action)
            wait(50)
            verify(sheet.opened, "a blank name keeps the sheet open")
            verify(!test.answered)
            field.text = "Sheet Mix "
            mouseClick(action)
            tryVerify(() => test.answered)
            compare(test.result, "Sheet Mix")
            verify(TestHost.playlistNames().indexOf("Sheet Mix") >= 0)
        }

        // Enter submits as the action does; Escape and a tap outside give
        // nothing even after typing.
        function test_inputSheetEnds_data() {
            return [{ tag: "enter", result: "Enter List" }, { tag: "escape", result: undefined },
                    { tag: "outside", result: undefined }]
        }
        function test_inputSheetEnds(data) {
            const before = TestHost.playlistNames().length
            take(Dialogs.createPlaylist())
            const sheet = topSheet()
            const field = sheet.dialog.field
            tryVerify(() => field.activeFocus, 1000, "the field has the focus at once")
            field.text = "Enter List"
            if (data.tag === "enter")
                keyClick(Qt.Key_Return)
            else if (data.tag === "escape")
                keyClick(Qt.Key_Escape)
            else
                tapOutside()
            tryVerify(() => test.answered)
            compare(test.result, data.result)
            compare(TestHost.playlistNames().length, before + (data.result ? 1 : 0))
        }

        function playlistSheet() {
            compare(Layouts.theme.layoutVariant, 2)
            tryVerify(() => presenter.openDialogs.length > 0)
            const sheet = presenter.openDialogs[presenter.openDialogs.length - 1].sheet
            compare(sheet.objectName, "playlistSheet")
            verify(sheet.modal)
            tryCompare(sheet, "opened", true)
            // Laid out: the rows below the create row.
            tryVerify(() => sheet.list.headerItem !== null && sheet.list.itemAtIndex(0) !== null
                      && sceneRect(sheet.list.itemAtIndex(0)).y
                         >= sceneRect(findChild(sheet.list.headerItem, "createRow")).bottom)
            return sheet
        }

        // Opens at 60 % of the height, at the bottom edge; dragged up it
        // grows to 80 % and no further; its rows follow each other without
        // dividers; choosing a playlist adds the address to it.
        function test_playlistSheet() {
            TestHost.createPlaylist("Road")
            TestHost.createPlaylist("Gym")
            take(TestHost.addToPlaylist("/music/Sheet Song.mp3", "Sheet Song"))
            const sheet = playlistSheet()
            const names = TestHost.playlistNames()
            compare(sheet.names, names)
            verify(names.length >= 3)
            tryVerify(() => Math.abs(sheet.height - 0.6 * root.height) < 1)
            fuzzyCompare(sheet.y + sheet.height, root.height, 1)
            compare(sheet.width, root.width)

            const list = sheet.list
            tryVerify(() => list.itemAtIndex(1) !== null)
            const create = findChild(list.headerItem, "createRow")
            verify(create.visible)
            const first = list.itemAtIndex(0)
            const second = list.itemAtIndex(1)
            compare(first.title, "Liked songs")
            verify(sceneRect(create).bottom < sceneRect(first).y, "the create row comes first")
            fuzzyCompare(sceneRect(first).bottom, sceneRect(second).y, 0.5)

            verify(!sheet.list.interactive, "the sheet takes the drags")
            mouseDrag(root, 200, sheet.y + 100, 0, -500)
            tryVerify(() => Math.abs(sheet.height - 0.8 * root.height) < 1, 1000, "at most 80 %")
            verify(sheet.opened)
            verify(!test.answered)

            // At its largest the list scrolls; pulled down past its top, it
            // stays at its top (no bounce) and the sheet goes back to its
            // first size.
            verify(list.interactive)
            const top = list.contentY
            const pullFrom = sheet.y + 150
            mousePress(root, 200, pullFrom)
            for (let step = 1; step <= 10; ++step) {
                mouseMove(root, 200, pullFrom + step * 25)
                compare(list.contentY, top, "the list stays at its top")
            }
            verify(list.verticalOvershoot < -48, "the pull is measured: " + list.verticalOvershoot)
            mouseRelease(root, 200, pullFrom + 250)
            tryVerify(() => Math.abs(sheet.height - 0.6 * root.height) < 1, 2000, "back to 60 %")
            verify(sheet.opened)

            const index = names.indexOf("Gym")
            const before = TestHost.entriesOf(index).length
            tryVerify(() => !list.moving)
            list.positionViewAtIndex(index, ListView.Contain)
            tryVerify(() => list.itemAtIndex(index) !== null)
            verify(sceneRect(list.itemAtIndex(index)).bottom <= root.height)
            mouseClick(list.itemAtIndex(index))
            tryVerify(() => test.answered)
            compare(TestHost.entriesOf(index).length, before + 1)
            compare(TestHost.entriesOf(index).indexOf("/music/Sheet Song.mp3") >= 0, true)
            tryCompare(presenter.openDialogs, "length", 0)
        }

        // A drag well down, a tap outside or Escape dismiss the sheet and add
        // nothing; a short drag down only makes it smaller.
        function test_playlistSheetDismissed_data() {
            return [{ tag: "drag down" }, { tag: "outside" }, { tag: "escape" }]
        }
        function test_playlistSheetDismissed(data) {
            const before = entryCount()
            take(TestHost.addToPlaylist("/music/Never.mp3", "Never"))
            const sheet = playlistSheet()
            verify(!sheet.list.interactive, "the sheet takes the drags")
            mouseDrag(root, 200, sheet.y + 60, 0, 100)
            tryVerify(() => Math.abs(sheet.height - (0.6 * root.height - 100)) < 2, 1000, "smaller")
            verify(sheet.opened)
            if (data.tag === "drag down")
                mouseDrag(root, 200, sheet.y + 40, 0, 350)
            else if (data.tag === "escape")
                keyClick(Qt.Key_Escape)
            else
                tapOutside()
            tryVerify(() => test.answered)
            tryCompare(presenter.openDialogs, "length", 0)
            compare(entryCount(), before)
        }

        // The create row opens the input sheet over the playlists, which stay
        // open and list the new playlist at once.
        function test_playlistSheetCreateRow() {
            take(TestHost.addToPlaylist("/music/Fresh.mp3", "Fresh"))
            const sheet = playlistSheet()
            const before = sheet.names.length
            const createRow = findChild(sheet.list.headerItem, "createRow")
            verify(sceneRect(createRow).y >= sheet.y - 0.5, "the list opens at its create row")
            mouseClick(createRow)
            tryVerify(() => presenter.openDialogs.length === 2)
            const input = presenter.openDialogs[1]
            tryCompare(input.sheet, "opened", true)
            input.field.text = "Fresh Finds"
            mouseClick(input.sheetAction)
            tryVerify(() => sheet.names.length === before + 1)
            verify(sheet.names.indexOf("Fresh Finds") >= 0)
            verify(sheet.opened)
            compare(presenter.openDialogs.length, 1)
            verify(!test.answered)
            keyClick(Qt.Key_Escape)
            tryVerify(() => test.answered)
        }

        // Scrolled to its end, the list ends above the window's bottom inset.
        function test_playlistSheetBottomInset() {
            for (let i = 0; i < 14; ++i)
                TestHost.createPlaylist("Filler " + i)
            WindowInsets.bottom = 34
            take(TestHost.addToPlaylist("/music/Inset.mp3", "Inset"))
            const sheet = playlistSheet()
            const list = sheet.list
            mouseDrag(root, 200, sheet.y + 100, 0, -300)
            tryVerify(() => list.interactive)
            verify(list.contentHeight > list.height, "the list is longer than the sheet")
            const last = list.count - 1
            for (let i = 0; i < 10 && !list.atYEnd; ++i) {
                mouseDrag(root, 200, 600, 0, -400)
                tryVerify(() => !list.moving, 3000)
            }
            verify(list.atYEnd)
            tryVerify(() => list.itemAtIndex(last) !== null)
            fuzzyCompare(sceneRect(list.itemAtIndex(last)).bottom, root.height - 34, 1)
        }

        function test_message_data() {
            return [{ tag: "ok button" }, { tag: "outside" }, { tag: "escape" }]
        }
        function test_message(data) {
            take(Dialogs.message("Title", "<b>plain</b>"))
            const sheet = topSheet()
            const dialog = sheet.dialog
            compare(contentOf(dialog).text, "<b>plain</b>")
            verify(inside(headerOf(dialog), sheet.contentItem), "the title is in the sheet")
            if (data.tag === "ok button")
                mouseClick(findChild(footerOf(dialog), "okButton"))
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
            const list = findChild(contentOf(dialog), "selectionList")
            tryVerify(() => list.itemAtIndex(1) !== null)
            mouseClick(list.itemAtIndex(1))
            compare(dialog.chosen, 1)
            verify(sheet.opened)
            if (data.end === "ok")
                mouseClick(findChild(footerOf(dialog), "okButton"))
            else if (data.end === "escape")
                keyClick(Qt.Key_Escape)
            else
                tapOutside()
            tryVerify(() => test.answered)
            compare(test.result, data.result)
        }

        // The text of a message or a question starts where its heading's
        // text does; a list's rows keep the sheet's whole width.
        function test_textUnderTheHeading_data() {
            return [{ tag: "message" }, { tag: "confirmation" }, { tag: "selection" }]
        }
        function test_textUnderTheHeading(data) {
            if (data.tag === "message")
                take(Dialogs.message("Delete", "Delete this track from the device?"))
            else if (data.tag === "confirmation")
                take(Dialogs.confirmation("Delete", "Delete this track from the device?"))
            else
                take(Dialogs.selection("Pick", ["a", "b", "c"], 0, false, false))
            const sheet = topSheet()
            const dialog = sheet.dialog
            const heading = headerOf(dialog)
            const content = contentOf(dialog)
            const headingText = heading.mapToItem(root, heading.leftPadding, 0).x
            const contentLeft = content.mapToItem(root, 0, 0).x
            if (data.tag === "selection") {
                fuzzyCompare(contentLeft, sheet.leftPadding, 0.5)
                fuzzyCompare(content.width, sheet.availableWidth, 0.5)
            } else {
                fuzzyCompare(contentLeft + content.leftPadding, headingText, 0.5)
                // As far from the right edge as from the left.
                fuzzyCompare(root.width - (contentLeft + content.width), contentLeft, 0.5)
            }
        }

        // A choice longer than the sheet (its list scrolls and keeps the
        // drags over it) is still dismissed, with nothing chosen, by Escape,
        // a tap on the dimmed page or a drag down from its heading.
        function test_longSelectionDismissed_data() {
            return [{ tag: "escape" }, { tag: "outside" }, { tag: "drag down" }]
        }
        function test_longSelectionDismissed(data) {
            const keys = []
            for (let i = 0; i < 100; ++i)
                keys.push("KEY" + i)
            take(Dialogs.selection("Add property", keys, -1, false, false, [2]))
            const sheet = topSheet()
            const dialog = sheet.dialog
            const list = findChild(contentOf(dialog), "selectionList")
            tryVerify(() => list.contentHeight > list.height + 0.5, 1000, "the list scrolls")
            if (data.tag === "escape") {
                keyClick(Qt.Key_Escape)
            } else if (data.tag === "outside") {
                verify(sheet.y > 20)
                tapOutside()
            } else {
                const title = headerOf(dialog)
                const at = title.mapToItem(root, title.width / 2, title.height / 2)
                mouseDrag(root, at.x, at.y, 0, 350)
            }
            tryVerify(() => test.answered, 2000, "the sheet closed")
            compare(test.result, undefined)
            tryCompare(presenter.openDialogs, "length", 0)
        }

        // A sheet that is not dismissible stays on a tap outside.
        // WCAG contrast of a colour drawn over an opaque one.
        function luminance(c) {
            const lin = (v) => v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4)
            return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b)
        }
        function contrastOver(ink, ground) {
            const a = ink.a
            const drawn = Qt.rgba(ink.r * a + ground.r * (1 - a), ink.g * a + ground.g * (1 - a),
                                  ink.b * a + ground.b * (1 - a), 1)
            const l1 = luminance(drawn), l2 = luminance(ground)
            return (Math.max(l1, l2) + 0.05) / (Math.min(l1, l2) + 0.05)
        }

        // In a dark window (as the program's, whose style is dark under the
        // dark theme) the unchecked radio buttons of a selection sheet stand
        // out from the sheet: 3:1 at least for their ring.
        function test_selectionRadiosInTheDark() {
            TestHost.useDarkTheme(true)
            const window = darkWindowComponent.createObject(root)
            verify(window)
            tryVerify(() => window.visible && window.presenter !== null)
            Dialogs.presenter = window.presenter
            take(Dialogs.selection("Pick", ["a", "b", "c"], 1, false, true))
            tryVerify(() => window.presenter.openDialogs.length > 0)
            const dialog = window.presenter.openDialogs[0]
            const sheet = dialog.sheet
            tryCompare(sheet, "opened", true)
            const row = findChild(contentOf(dialog), "row0")
            verify(row)
            let radio = null
            tryVerify(() => (radio = findChild(row, "selectionRadio")) !== null)
            verify(!radio.checked)
            const ground = sheet.background.color
            verify(luminance(ground) < 0.2, "the sheet is dark: " + ground)
            const ring = radio.indicator.border.color
            const ratio = contrastOver(ring, ground)
            verify(ratio >= 3, "ring " + ring + " on " + ground + ": " + ratio.toFixed(2))
            // The checked one in the theme's accent.
            const checked = findChild(findChild(contentOf(dialog), "row1"), "selectionRadio")
            verify(checked.checked)
            verify(Qt.colorEqual(checked.Material.accentColor, Layouts.theme.colorScheme.secondary))
            dialog.dismiss()
            tryVerify(() => test.answered)
            Dialogs.presenter = presenter
            window.destroy()
            TestHost.useDarkTheme(false)
        }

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
