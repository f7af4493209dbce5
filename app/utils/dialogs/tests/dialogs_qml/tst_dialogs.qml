import QtQuick
import QtQuick.Controls
import QtTest
import Sonarell.Layouts
import Sonarell.Utils
import Sonarell.Localization
import DialogsTest

Item {
    id: root
    width: 800
    height: 600

    DialogPresenter { id: presenter }

    TestCase {
        id: test
        name: "Dialogs"
        when: windowShown

        property var result: "unset"
        property bool answered: false

        function init() {
            result = "unset"
            answered = false
            TestHost.pickerAnswer = ""
        }

        function cleanup() {
            while (presenter.openDialogs.length > 0) {
                const dialog = presenter.openDialogs[presenter.openDialogs.length - 1]
                dialog.dismissible = true
                dialog.close()
                wait(10)
            }
            tryVerify(() => TestHost.pending() === 0)
        }

        function take(task) {
            task.then(function (value) { test.result = value; test.answered = true })
        }

        function topDialog() {
            tryVerify(() => presenter.openDialogs.length > 0)
            const dialog = presenter.openDialogs[presenter.openDialogs.length - 1]
            tryCompare(dialog, "opened", true)
            return dialog
        }

        function tapOutside() { mouseClick(root, 5, 5) }

        function child(dialog, name) {
            const found = findChild(dialog.contentItem, name) || findChild(dialog.footer, name)
                || findChild(dialog, name)
            verify(found, name)
            return found
        }

        function test_message_data() {
            return [{ tag: "ok button" }, { tag: "outside" }, { tag: "escape" }]
        }
        function test_message(data) {
            take(Dialogs.message("Title", "<b>plain</b>"))
            const dialog = topDialog()
            compare(dialog.contentItem.textFormat, Text.PlainText)
            if (data.tag === "ok button")
                mouseClick(child(dialog, "okButton"))
            else if (data.tag === "outside")
                tapOutside()
            else
                keyClick(Qt.Key_Escape)
            tryVerify(() => test.answered)
        }

        function test_confirmation_data() {
            return [
                { tag: "positive", dismissible: true, act: "positive", closes: true, result: true },
                { tag: "negative", dismissible: true, act: "negative", closes: true, result: false },
                { tag: "outside", dismissible: true, act: "outside", closes: true, result: false },
                { tag: "escape", dismissible: true, act: "escape", closes: true, result: false },
                { tag: "outside, not dismissible", dismissible: false, act: "outside", closes: false },
                { tag: "escape, not dismissible", dismissible: false, act: "escape", closes: false },
            ]
        }
        function test_confirmation(data) {
            take(Dialogs.confirmation("Title", "Sure?", "", "", data.dismissible))
            const dialog = topDialog()
            compare(child(dialog, "positiveButton").text, "YES")
            if (data.act === "positive")
                mouseClick(child(dialog, "positiveButton"))
            else if (data.act === "negative")
                mouseClick(child(dialog, "negativeButton"))
            else if (data.act === "outside")
                tapOutside()
            else
                keyClick(Qt.Key_Escape)
            if (!data.closes) {
                wait(100)
                verify(dialog.opened)
                verify(!test.answered)
                mouseClick(child(dialog, "negativeButton"))
                tryVerify(() => test.answered)
                compare(test.result, false)
                return
            }
            tryVerify(() => test.answered)
            compare(test.result === undefined ? null : test.result, data.result)
        }

        // Typed text then CANCEL, Escape or outside gives nothing; a blank
        // playlist name keeps the dialog open; a name creates the playlist.
        function test_createPlaylist_data() {
            return [{ tag: "cancel" }, { tag: "escape" }, { tag: "outside" }]
        }
        function test_createPlaylist(data) {
            take(Dialogs.createPlaylist())
            const dialog = topDialog()
            const field = child(dialog, "inputField")
            field.forceActiveFocus()
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Return)
            wait(50)
            verify(dialog.opened, "a blank name keeps the dialog open")
            keyClick(Qt.Key_A)
            if (data.tag === "cancel")
                mouseClick(child(dialog, "cancelButton"))
            else if (data.tag === "escape")
                keyClick(Qt.Key_Escape)
            else
                tapOutside()
            tryVerify(() => test.answered)
            compare(test.result === undefined ? null : test.result, null)
        }

        // A refused name keeps the dialog open and says why, in plain text:
        // blank, or a built-in playlist's exact name.
        function test_createPlaylistSaysWhy_data() {
            return [
                { tag: "blank", typed: "   ", reason: Localization.PLAYLIST_CREATE_NAME_BLANK },
                { tag: "built-in", typed: "Liked", reason: Localization.fillPlaceholders(Localization.PLAYLIST_CREATE_NAME_RESERVED_NAME, { NAME: "Liked" }) },
                { tag: "built-in, blanks around", typed: " History ", reason: Localization.fillPlaceholders(Localization.PLAYLIST_CREATE_NAME_RESERVED_NAME, { NAME: "History" }) },
            ]
        }
        function test_createPlaylistSaysWhy(data) {
            const before = TestHost.playlistNames().length
            take(Dialogs.createPlaylist())
            const dialog = topDialog()
            const field = child(dialog, "inputField")
            field.forceActiveFocus()
            field.text = data.typed
            mouseClick(child(dialog, "actionButton"))
            wait(50)
            verify(dialog.opened, "a refused name keeps the dialog open")
            const error = child(dialog, "refusalText")
            verify(error.visible)
            compare(error.text, data.reason)
            compare(error.textFormat, Text.PlainText)
            field.forceActiveFocus()
            keyClick(Qt.Key_A)
            verify(!error.visible, "the reason goes once the text changes")
            mouseClick(child(dialog, "cancelButton"))
            tryVerify(() => test.answered)
            compare(TestHost.playlistNames().length, before)
        }

        // A built-in playlist's name keeps the dialog open and says why,
        // under the field; typing again clears the reason.
        function test_reservedNameSaysWhy() {
            take(Dialogs.createPlaylist())
            const dialog = topDialog()
            const field = child(dialog, "inputField")
            const reason = child(dialog, "refusalText")
            verify(!reason.visible)
            field.forceActiveFocus()
            field.text = "Liked"
            mouseClick(child(dialog, "actionButton"))
            wait(50)
            verify(dialog.opened, "a reserved name keeps the dialog open")
            tryVerify(() => reason.visible)
            compare(reason.text, Localization.fillPlaceholders(Localization.PLAYLIST_CREATE_NAME_RESERVED_NAME, { NAME: "Liked" }))
            field.forceActiveFocus()
            keyClick(Qt.Key_S)
            compare(field.text, "Likeds")
            verify(!reason.visible)
            keyClick(Qt.Key_Escape)
            tryVerify(() => test.answered)
        }

        // Names need not be unique, and only the built-ins' exact names are
        // theirs: a name in use, a built-in's in another letter case and a
        // built-in's shown title each make a playlist of their own.
        function test_createPlaylistAcceptsOtherNames_data() {
            return [
                { tag: "in use", typed: "<b>Twice</b>", name: "<b>Twice</b>", before: "<b>Twice</b>" },
                { tag: "in use, other case", typed: "twice", name: "twice", before: "Twice" },
                { tag: "liked, other case", typed: "liked", name: "liked", before: "" },
                { tag: "HISTORY", typed: " HISTORY ", name: "HISTORY", before: "" },
                { tag: "the built-in's shown title", typed: "Liked songs", name: "Liked songs", before: "" },
            ]
        }
        function test_createPlaylistAcceptsOtherNames(data) {
            if (data.before !== "" && TestHost.playlistNames().indexOf(data.before) < 0)
                TestHost.createPlaylist(data.before)
            const before = TestHost.playlistNames().length
            take(Dialogs.createPlaylist())
            const dialog = topDialog()
            const field = child(dialog, "inputField")
            field.forceActiveFocus()
            field.text = data.typed
            mouseClick(child(dialog, "actionButton"))
            tryVerify(() => test.answered)
            compare(test.result, data.name)
            compare(TestHost.playlistNames().length, before + 1)
            compare(TestHost.playlistNames()[before], data.name)
        }

        function test_createPlaylistMade() {
            const before = TestHost.playlistNames().length
            take(Dialogs.createPlaylist())
            const dialog = topDialog()
            const field = child(dialog, "inputField")
            field.forceActiveFocus()
            field.text = "  Night Drive "
            mouseClick(child(dialog, "actionButton"))
            tryVerify(() => test.answered)
            compare(test.result, "Night Drive")
            compare(TestHost.playlistNames().length, before + 1)
            compare(TestHost.playlistNames()[before], "Night Drive")
        }

        function test_selection_data() {
            return [
                { tag: "actions, two taps, OK", actions: true, taps: [0, 2], end: "ok", result: 2 },
                { tag: "actions, tap, CANCEL", actions: true, taps: [1], end: "cancel", result: null },
                { tag: "actions, tap, outside", actions: true, taps: [1], end: "outside", result: null },
                { tag: "actions, tap, escape", actions: true, taps: [1], end: "escape", result: null },
                { tag: "no actions, first tap", actions: false, taps: [1], end: "", result: 1 },
                { tag: "no actions, outside", actions: false, taps: [], end: "outside", result: null },
            ]
        }
        function test_selection(data) {
            take(Dialogs.selection("Pick", ["a", "b", "c"], 0, data.actions, true))
            const dialog = topDialog()
            const list = findChild(dialog.contentItem, "selectionList")
            for (const index of data.taps) {
                tryVerify(() => list.itemAtIndex(index) !== null, 5000,
                          "row " + index + " in a list of " + list.width + "x" + list.height + ", count " + list.count)
                const row = list.itemAtIndex(index)
                mouseClick(row)
            }
            if (data.end === "ok")
                mouseClick(child(dialog, "okButton"))
            else if (data.end === "cancel")
                mouseClick(child(dialog, "cancelButton"))
            else if (data.end === "outside")
                tapOutside()
            else if (data.end === "escape")
                keyClick(Qt.Key_Escape)
            tryVerify(() => test.answered)
            compare(test.result === undefined ? null : test.result, data.result)
        }

        function test_selectionFrame_data() {
            return [
                { tag: "11 values", count: 11, framed: true },
                { tag: "10 values", count: 10, framed: false },
            ]
        }
        function test_selectionFrame(data) {
            const captions = []
            for (let i = 0; i < data.count; ++i)
                captions.push("value " + i)
            take(Dialogs.selection("Pick", captions, -1, false, false))
            const dialog = topDialog()
            compare(findChild(dialog.contentItem, "topDivider").visible, data.framed)
            compare(dialog.header.bottomPadding, data.framed ? 24 : 8)
            compare(dialog.header.topPadding, data.framed ? 24 : 20)
        }

        // FILE with a cancelled chooser stays open; a chosen ".Mp3" file is
        // the answer; the filter takes lower and upper case.
        function test_resourceFile() {
            take(Dialogs.resource("Open"))
            const dialog = topDialog()
            mouseClick(child(dialog, "fileRow"))
            wait(50)
            verify(dialog.opened)
            verify(TestHost.lastFilters[0].indexOf("*.mp3") >= 0, TestHost.lastFilters[0])
            verify(TestHost.lastFilters[0].indexOf("*.MP3") >= 0, TestHost.lastFilters[0])
            TestHost.pickerAnswer = "/music/Loud.Mp3"
            mouseClick(child(dialog, "fileRow"))
            tryVerify(() => test.answered)
            compare(test.result, "/music/Loud.Mp3")
        }

        // Each row leads with a round badge without fill: a folder for FILE,
        // a link for URL, in the colour of the theme's icons.
        function test_resourceIcons_data() {
            return [
                { tag: "file", row: "fileRow", icon: "folder" },
                { tag: "url", row: "urlRow", icon: "link" }
            ]
        }
        function test_resourceIcons(data) {
            take(Dialogs.resource("Open"))
            const row = child(topDialog(), data.row)
            const badge = findChild(row, "resourceBadge")
            verify(badge, "the row's badge")
            verify(badge.visible)
            compare(badge.width, badge.height)
            compare(badge.radius, badge.width / 2)
            compare(badge.color.a, 0)
            const icon = findChild(badge, "resourceBadgeIcon")
            compare(icon.name, data.icon)
            verify(Qt.colorEqual(icon.color, Layouts.theme.iconTheme.color), icon.color + "")
            // It stands before the caption.
            const title = row.titleLabel
            verify(badge.mapToItem(row, 0, 0).x + badge.width <= title.mapToItem(row, 0, 0).x)
        }

        function test_resourceAddress_data() {
            return [
                { tag: "valid", typed: "https://radio.example/live", result: "https://radio.example/live" },
            ]
        }
        function test_resourceAddress(data) {
            take(Dialogs.resource("Open"))
            mouseClick(child(topDialog(), "urlRow"))
            tryVerify(() => presenter.openDialogs.length === 1 && presenter.openDialogs[0].objectName === "inputDialog")
            const input = topDialog()
            const field = child(input, "inputField")
            field.forceActiveFocus()
            field.text = "no address"
            keyClick(Qt.Key_Return)
            wait(50)
            verify(input.opened, "a refused address keeps the input open")
            field.text = data.typed
            keyClick(Qt.Key_Return)
            tryVerify(() => test.answered)
            compare(test.result === undefined ? null : test.result, data.result)
        }

        // Each playlist is a playlist row: the built-in ones by their
        // localised titles, the track count once read, the collage of the
        // newest covers; a tap answers the playlist's place in the store.
        function test_addToPlaylistRows() {
            TestHost.createPlaylist("Collage")
            TestHost.addEntries("Collage", 2)
            TestHost.createPlaylist("Single")
            TestHost.addEntries("Single", 1)
            const names = TestHost.playlistNames()
            take(TestHost.addToPlaylist("/music/Row Song.mp3", "Row Song"))
            tryVerify(() => presenter.openDialogs.length === 1)
            const dialog = topDialog()
            tryCompare(dialog, "opened", true)
            const list = child(dialog, "playlistList")
            const rows = [
                { index: 0, title: "Liked songs", subtitle: "0 tracks", covers: 0 },
                { index: 1, title: "History", subtitle: "0 tracks", covers: 0 },
                { index: names.indexOf("Collage"), title: "Collage", subtitle: "2 tracks", covers: 2 },
                { index: names.indexOf("Single"), title: "Single", subtitle: "1 track", covers: 1 },
            ]
            for (const expected of rows) {
                list.positionViewAtIndex(expected.index, ListView.Contain)
                let row = null
                tryVerify(() => (row = findChild(list, "playlist" + expected.index)) !== null)
                compare(row.title, expected.title)
                tryCompare(row, "subtitle", expected.subtitle)
                compare(row.covers.length, expected.covers)
                verify(findChild(row, "playlistImage") !== null, "the collage")
            }
            const single = findChild(list, "playlist" + names.indexOf("Single"))
            mouseClick(single)
            tryVerify(() => test.answered)
            compare(TestHost.entriesOf(names.indexOf("Single")).indexOf("/music/Row Song.mp3") >= 0, true)
        }

        // A long list stops at its ends: pulled past its top or pushed past its
        // bottom it does not move, and it never bounces.
        function test_listsStopAtTheirEnds_data() {
            return [{ tag: "selection" }, { tag: "add to playlist" }]
        }
        function test_listsStopAtTheirEnds(data) {
            let name = "selectionList"
            if (data.tag === "selection") {
                const captions = []
                for (let i = 0; i < 40; ++i)
                    captions.push("Option " + i)
                take(Dialogs.selection("Pick", captions, -1, true, true))
            } else {
                for (let i = 0; i < 12; ++i)
                    TestHost.createPlaylist("Ends " + i)
                take(TestHost.addToPlaylist("/music/Ends.mp3", "Ends"))
                name = "playlistList"
            }
            const dialog = topDialog()
            const list = child(dialog, name)
            verify(list.contentHeight > list.height, "the list scrolls")
            const top = list.contentY
            // Pulled down at its top.
            const x = list.width / 2
            mousePress(list, x, 20)
            for (let step = 1; step <= 10; ++step) {
                mouseMove(list, x, 20 + step * 20)
                compare(list.verticalOvershoot, 0)
                compare(list.contentY, top)
            }
            mouseRelease(list, x, 220)
            compare(list.verticalOvershoot, 0)
            // Dragged up slowly (80 px/s, under the minimum fling speed), it
            // follows the pointer and stops with it instead of flinging.
            let y = list.height - 10
            mousePress(list, x, y)
            for (let step = 0; step < 10; ++step) {
                y -= 4
                mouseMove(list, x, y, 50)
            }
            mouseRelease(list, x, y, Qt.LeftButton, Qt.NoModifier, 5)
            verify(list.contentY > top, "the drag moved the list")
            verify(!list.flicking, "a slow drag does not fling")
            // Flicked hard past its bottom.
            list.positionViewAtEnd()
            const bottom = list.contentY
            list.flick(0, -20000)
            tryVerify(() => !list.moving)
            compare(list.verticalOvershoot, 0)
            compare(list.contentY, bottom)
            dialog.dismissible = true
            dialog.close()
        }

        // The create row opens the create dialog over the list, which stays
        // and shows the new playlist at once.
        function test_addToPlaylistCreateRow() {
            const list = presenter.kinds.addToPlaylist.createObject(presenter, { requestId: -1, options: { create: "Create playlist" } })
            list.open()
            tryCompare(list, "opened", true)
            const before = list.names.length
            mouseClick(findChild(list, "createRow"))
            tryVerify(() => presenter.openDialogs.length === 1)
            const create = topDialog()
            const field = child(create, "inputField")
            field.forceActiveFocus()
            field.text = "Fresh"
            mouseClick(child(create, "actionButton"))
            tryVerify(() => list.names.length === before + 1)
            compare(list.names[before], "Fresh")
            verify(list.opened)
            list.close()
            list.destroy()
        }
    }
}
