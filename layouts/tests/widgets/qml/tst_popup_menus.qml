import QtQuick
import QtQuick.Controls
import QtTest
import Sonarell.Layouts
import WidgetsTest

Item {
    id: top
    width: 1024
    height: 600

    Rectangle {
        id: tile
        x: 300
        y: 120
        width: 160
        height: 200
        color: "lightgray"
    }

    Component {
        id: anchorComponent
        Rectangle { x: 40; y: 40; width: 100; height: 100 }
    }

    // A focused view that counts the Escape keys it hears.
    Item {
        id: escapeCatcher
        property int escapes: 0
        Keys.onEscapePressed: ++escapes
    }

    MaterialPopupMenuButton {
        id: button
        x: 600
        y: 40
        property var chosen: []
        entriesProvider: () => [{ value: 1, text: "Play" }, { value: 2, text: "Add to queue" }]
        onSelected: (value) => chosen.push(value)
    }

    TestCase {
        name: "PopupMenus"
        when: windowShown

        property var results: []
        function record(value) { results.push(value) }

        function init() {
            TestHost.useTheme({ medium: 0 })
            results = []
            TestHost.setBottomInset(0)
        }

        function entries(n) {
            const list = []
            for (let i = 0; i < n; ++i)
                list.push({ value: 10 + i, text: "Entry " + i })
            return list
        }

        function test_emptyEntriesCompleteAtOnce() {
            compare(PopupMenus.showMenuItems(tile, [], { left: 1, top: 1, right: 1024, bottom: 600 }, record), null)
            compare(results.length, 1)
            compare(results[0], null)
        }

        function test_opensAtThePosition_data() {
            return [
                { tag: "room", x: 100, y: 200, fits: true },
                { tag: "bottom right", x: 1000, y: 590, fits: false },
            ]
        }
        function test_opensAtThePosition(data) {
            const menu = PopupMenus.showMenuItems(tile, entries(2), { left: data.x, top: data.y, right: 1024, bottom: 600 }, record)
            verify(menu)
            tryCompare(menu, "opened", true)
            const corner = menu.contentItem.mapToItem(null, 0, 0)
            if (data.fits) {
                compare(corner.x, data.x)
                compare(corner.y, data.y)
            } else {
                compare(corner.x + menu.width, 1024 - 8)
                compare(corner.y + menu.height, 600 - 8)
            }
            // 2 entries of 48 and 8 above and below.
            compare(menu.height, 2 * 48 + 16)
            mouseClick(findChild(menu.contentItem, "menuEntry1"))
            tryCompare(results, "length", 1)
            compare(results[0], 11)
        }

        // A menu taller than the window is as tall as the window less its
        // margins and scrolls to its last entry, which can be chosen.
        function test_longMenuScrolls() {
            const menu = PopupMenus.showMenuItems(tile, entries(20), { left: 100, top: 50, right: 1024, bottom: 600 }, record)
            verify(menu)
            tryCompare(menu, "opened", true)
            compare(menu.height, 600 - 16)
            const corner = menu.contentItem.mapToItem(null, 0, 0)
            verify(corner.y >= 8)
            verify(corner.y + menu.height <= 600 - 8)
            const list = menu.contentItem
            verify(list.contentHeight > list.height)
            const last = findChild(menu.contentItem, "menuEntry19")
            verify(last)
            // Out of sight until the list is scrolled.
            verify(last.mapToItem(null, 0, 0).y > 600)
            mouseWheel(list, list.width / 2, list.height / 2, 0, -2400)
            tryVerify(() => last.mapToItem(null, 0, last.height).y <= 600 - 8)
            mouseClick(last)
            tryCompare(results, "length", 1)
            compare(results[0], 29)
        }

        // Short menus do not scroll.
        function test_shortMenuFitsWithoutScrolling() {
            const menu = PopupMenus.showMenuItems(tile, entries(3), { left: 100, top: 50, right: 1024, bottom: 600 }, record)
            tryCompare(menu, "opened", true)
            compare(menu.height, 3 * 48 + 16)
            compare(menu.contentItem.interactive, false)
            menu.close()
        }

        function test_dismissCompletesWithNull() {
            const menu = PopupMenus.showMenuItems(tile, entries(3), { left: 100, top: 100, right: 1024, bottom: 600 }, record)
            tryCompare(menu, "opened", true)
            mouseClick(top, 900, 500)
            tryCompare(results, "length", 1)
            compare(results[0], null)
        }

        // Without a position (a long press on the desktop) the menu opens
        // at the item's top-left corner.
        function test_noPositionOpensAtTheItemsCorner() {
            const menu = PopupMenus.showMenuItems(tile, entries(2), undefined, record)
            tryCompare(menu, "opened", true)
            const corner = menu.contentItem.mapToItem(null, 0, 0)
            compare(corner.x, 300)
            compare(corner.y, 120)
            menu.close()
        }

        function test_widths() {
            const wide = [{ value: 1, text: "A very long entry text that goes on and on and on for a while" }]
            const free = PopupMenus.showMenuItems(tile, wide, { left: 10, top: 10, right: 1024, bottom: 600 }, record)
            tryCompare(free, "opened", true)
            verify(free.width > 280, "width " + free.width)
            compare(free.width % 56, 0)
            free.close()
            const held = PopupMenus.showMaterialMenu(tile, wide, { left: 10, top: 10, right: 1024, bottom: 600 }, true, record)
            tryCompare(held, "opened", true)
            compare(held.width, 280)
            held.close()
            const small = PopupMenus.showMaterialMenu(tile, [{ value: 1, text: "A" }], { left: 10, top: 10, right: 1024, bottom: 600 }, true, record)
            tryCompare(small, "opened", true)
            compare(small.width, 112)
            small.close()
        }

        function test_buttonOpensAtItsCornerAndReportsTheValue() {
            button.chosen = []
            mouseClick(button)
            const menu = button.menu
            verify(menu)
            tryCompare(menu, "opened", true)
            const corner = menu.contentItem.mapToItem(null, 0, 0)
            compare(corner.x, 600)
            compare(corner.y, 40)
            verify(menu.width >= 112 && menu.width <= 280)
            mouseClick(findChild(menu.contentItem, "menuEntry0"))
            tryCompare(button.chosen, "length", 1)
            compare(button.chosen[0], 1)
        }

        function test_openingAnimationFollowsTheDuration() {
            TestHost.useTheme({ medium: 300 })
            const menu = PopupMenus.showMenuItems(tile, entries(2), { left: 100, top: 100, right: 1024, bottom: 600 }, record)
            compare(menu.duration, 300)
            verify(menu.progress < 1)
            tryCompare(menu, "progress", 1, 2000)
            const span = PopupMenuLayout.entryInterval(1, 2)
            compare(Math.round(span.start * 1000), 571)
            menu.close()
            tryCompare(results, "length", 1, 2000)
        }

        function test_mobileSheet_data() {
            return [
                // The test window is 600 high: 552 under the handle.
                { tag: "3 entries", n: 3, standard: 3, initial: 168 / 552, maximum: 168 / 552 },
                { tag: "12 entries", n: 12, standard: 3, initial: 0.5, maximum: 0.8 },
            ]
        }
        function test_mobileSheet(data) {
            TestHost.useTheme({ mobile: true, medium: 0, standard: data.standard })
            const sheet = PopupMenus.showMenuItems(tile, entries(data.n), undefined, record)
            verify(sheet)
            tryCompare(sheet, "opened", true)
            fuzzyCompare(sheet.fraction, data.initial, 1e-9)
            fuzzyCompare(sheet.extents.maximum, data.maximum, 1e-9)
            // The entries' part and the drag handle's row above it.
            compare(sheet.height, 48 + data.initial * (sheet.windowHeight - 48))
            verify(findChild(sheet.contentItem, "dragHandle").visible)
            sheet.close()
            tryCompare(results, "length", 1)
            compare(results[0], null)
        }

        // A sheet that fits its entries shows every one of them, whole,
        // inside the window and inside its list, under either design (the
        // Material 3 drag handle's row comes on top of the entries).
        function test_mobileSheetShowsEveryEntry_data() {
            const rows = []
            for (const standard of [2, 3]) {
                for (const n of [1, 2, 4]) {
                    for (const inset of [0, 24])
                        rows.push({ tag: "m" + standard + ", " + n + " entries, inset " + inset, standard: standard, n: n, inset: inset })
                }
            }
            return rows
        }
        function test_mobileSheetShowsEveryEntry(data) {
            TestHost.useTheme({ mobile: true, medium: 0, standard: data.standard })
            TestHost.setBottomInset(data.inset)
            const sheet = PopupMenus.showMenuItems(tile, entries(data.n), undefined, record)
            verify(sheet)
            try {
                tryCompare(sheet, "opened", true)
                const list = findChild(sheet.contentItem, "sheetList")
                verify(list)
                const shown = list.mapToItem(top, 0, 0)
                // The list ends at the window's bottom edge, over the inset.
                compare(shown.y + list.height, top.height)
                for (let i = 0; i < data.n; ++i) {
                    const entry = findChild(list, "sheetEntry" + i)
                    verify(entry, "entry " + i)
                    const at = entry.mapToItem(top, 0, 0)
                    verify(at.y >= shown.y - 0.5, "entry " + i + " starts at " + at.y + " above its list at " + shown.y)
                    verify(at.y + entry.height <= top.height - data.inset + 0.5,
                           "entry " + i + " ends at " + (at.y + entry.height) + " in a window " + top.height + " high")
                }
                // The handle lies above the first entry.
                const handle = findChild(sheet.contentItem, "dragHandle")
                compare(handle.visible, data.standard === 3)
                if (data.standard === 3)
                    verify(handle.mapToItem(top, 0, handle.height).y <= shown.y)
                // Nothing to scroll: the sheet leaves the drags to itself.
                compare(list.interactive, false)
            } finally {
                sheet.close()
                tryCompare(results, "length", 1)
            }
        }

        function test_mobileSheetDrags() {
            TestHost.useTheme({ mobile: true, medium: 0, standard: 3 })
            // 8 entries: r = 448 / 552, opening at 0.5, up to 0.8.
            const sheet = PopupMenus.showMenuItems(tile, entries(8), undefined, record)
            tryCompare(sheet, "opened", true)
            compare(sheet.fraction, 0.5)
            const area = findChild(sheet.contentItem, "sheetDragArea")
            mouseDrag(area, 200, 20, 0, -400)
            fuzzyCompare(sheet.fraction, 0.8, 1e-9)
            compare(results.length, 0)
            // Dragged well below its smallest size, it is dismissed.
            mouseDrag(area, 200, 20, 0, 500)
            tryCompare(results, "length", 1)
            compare(results[0], null)
        }

        // A menu taller than the sheet's largest size: a drag up grows the
        // sheet to it and then scrolls the entries under the finger, down to
        // the last one; a drag down scrolls them back to the first before
        // the sheet shrinks.
        function test_mobileSheetScrollsOnceGrown_data() {
            return [{ tag: "Material 2", standard: 2 }, { tag: "Material 3", standard: 3 }]
        }
        function test_mobileSheetScrollsOnceGrown(data) {
            TestHost.useTheme({ mobile: true, medium: 0, standard: data.standard })
            const sheet = PopupMenus.showMenuItems(tile, entries(16), undefined, record)
            tryCompare(sheet, "opened", true)
            try {
                const list = findChild(sheet.contentItem, "sheetList")
                // A drag of dy px in small steps from the middle of the window,
                // measured in the window (the sheet moves under the pointer).
                const drag = (dy) => {
                    mousePress(top, 500, 400)
                    const steps = Math.ceil(Math.abs(dy) / 10)
                    for (let i = 1; i <= steps; ++i)
                        mouseMove(top, 500, 400 + dy * i / steps, 16)
                    mouseRelease(top, 500, 400 + dy, Qt.LeftButton, Qt.NoModifier, 16)
                    tryVerify(() => !list.moving)
                }
                // Past the room left to grow (180 px under Material 2, 166
                // under Material 3): the rest scrolls.
                drag(-260)
                fuzzyCompare(sheet.fraction, sheet.extents.maximum, 1e-9)
                verify(list.contentY - list.originY > 20, "the entries scrolled: " + (list.contentY - list.originY))
                for (let i = 0; i < 5 && !list.atYEnd; ++i)
                    drag(-200)
                verify(list.atYEnd)
                const last = findChild(list, "sheetEntry15")
                verify(last)
                const lastBottom = last.mapToItem(top, 0, last.height).y
                verify(lastBottom <= top.height + 0.5, "the last entry ends at " + lastBottom)
                compare(results.length, 0)
                // Down: the entries first, the sheet keeps its size.
                const scrolled = list.contentY
                drag(100)
                verify(list.contentY < scrolled - 50, "scrolled back to " + list.contentY)
                fuzzyCompare(sheet.fraction, sheet.extents.maximum, 1e-9)
                // At the first entry, the sheet shrinks.
                list.contentY = list.originY
                drag(100)
                verify(sheet.fraction < sheet.extents.maximum - 0.05, "the sheet at " + sheet.fraction)
            } finally {
                // Gone before the next test, also after a failed check.
                sheet.close()
                tryCompare(results, "length", 1)
            }
        }

        // Below its smallest size the sheet follows a downward drag under
        // the finger; let go before half its height it comes back, past it
        // the sheet is dismissed.
        function test_mobileSheetFollowsADownwardDrag() {
            TestHost.useTheme({ mobile: true, medium: 0, standard: 3 })
            const sheet = PopupMenus.showMenuItems(tile, entries(4), undefined, record)
            tryCompare(sheet, "opened", true)
            const area = findChild(sheet.contentItem, "sheetDragArea")
            const top0 = sheet.y
            const height0 = sheet.height
            verify(height0 > 160)
            // The pointer dy px below where it was pressed, in the window
            // (the area moves with the sheet).
            const moveTo = (dy, delay) => mouseMove(area, 200, 20 + dy - (sheet.y - top0), delay)
            // Held 60 px down: the sheet moved 60 px, its size kept.
            mousePress(area, 200, 20)
            for (let step = 1; step <= 6; ++step)
                moveTo(10 * step, 16)
            tryVerify(() => Math.abs(sheet.y - (top0 + 60)) < 1.5, 2000, "the sheet under the finger: " + sheet.y)
            compare(sheet.height, height0)
            verify(sheet.visible)
            mouseRelease(area, 200, 20 + 60 - (sheet.y - top0))
            tryVerify(() => Math.abs(sheet.y - top0) < 0.5)
            wait(50)
            compare(results.length, 0)
            verify(sheet.opened)
            // Slowly past half its height: dismissed.
            mousePress(area, 200, 20)
            const far = Math.ceil(height0 / 2) + 30
            for (let moved = 10; moved <= far; moved += 10)
                moveTo(moved, 60)
            tryVerify(() => sheet.y - top0 > height0 / 2, 2000, "moved " + (sheet.y - top0))
            mouseRelease(area, 200, 20 + far - (sheet.y - top0))
            tryCompare(results, "length", 1)
            compare(results[0], null)
        }

        // The sheet holds the keyboard focus while it is open: Escape closes
        // it, and the focused view under it hears nothing.
        function test_mobileSheetTakesEscape() {
            TestHost.useTheme({ mobile: true, medium: 0, standard: 2 })
            escapeCatcher.forceActiveFocus()
            escapeCatcher.escapes = 0
            const sheet = PopupMenus.showMenuItems(tile, entries(3), undefined, record)
            tryCompare(sheet, "opened", true)
            keyClick(Qt.Key_Escape)
            tryCompare(results, "length", 1)
            compare(results[0], null)
            compare(escapeCatcher.escapes, 0)
            keyClick(Qt.Key_Escape)
            compare(escapeCatcher.escapes, 1)
        }

        // A tap on an entry chooses it and closes the sheet; a drag that
        // starts on an entry moves the sheet and chooses nothing.
        function test_mobileSheetEntryTapped_data() {
            return [ { tag: "m2", standard: 2 }, { tag: "m3", standard: 3 } ]
        }
        function test_mobileSheetEntryTapped(data) {
            TestHost.useTheme({ mobile: true, medium: 0, standard: data.standard })
            const sheet = PopupMenus.showMenuItems(tile, entries(8), undefined, record)
            tryCompare(sheet, "opened", true)
            const fraction = sheet.fraction
            const entry = findChild(sheet.contentItem, "sheetEntry1")
            verify(entry)
            mouseDrag(entry, 200, 28, 0, -200)
            verify(sheet.fraction > fraction)
            compare(results.length, 0)
            verify(sheet.visible)
            let closed = false
            sheet.closed.connect(() => closed = true)
            mouseClick(findChild(sheet.contentItem, "sheetEntry2"))
            tryVerify(() => closed)
            compare(results.length, 1)
            compare(results[0], 12)
        }

        // A choice that takes the menu's anchor away (a row rebuilt by what
        // was chosen, as after choosing an LRC file) ends without an error,
        // on both layouts.
        function test_anchorGoesWithTheChoice_data() {
            return [ { tag: "mobile", mobile: true }, { tag: "desktop", mobile: false } ]
        }
        function test_anchorGoesWithTheChoice(data) {
            failOnWarning(/TypeError/)
            TestHost.useTheme({ mobile: data.mobile, variant: data.mobile ? 2 : 0, medium: 0 })
            const anchor = anchorComponent.createObject(top)
            let chosen = "none"
            const menu = PopupMenus.showMenuItems(anchor, entries(3), { left: 10, top: 10, right: 1024, bottom: 600 },
                                                  (value) => { chosen = value; anchor.destroy() })
            verify(menu)
            tryCompare(menu, "opened", true)
            menu.choose(11)
            tryVerify(() => chosen !== "none")
            compare(chosen, 11)
            // The queued clean-up has run.
            wait(50)
        }

        function test_selectEntryOnMobile() {
            TestHost.useTheme({ mobile: true, medium: 0 })
            let selections = 0
            const sheet = PopupMenus.showPopupMenuWithSelection(tile, undefined, true, false, entries(2),
                                                                () => selections++, record)
            tryCompare(sheet, "opened", true)
            compare(sheet.entries.length, 3)
            compare(sheet.entries[0].value, -1)
            compare(sheet.entries[0].text, AdaptiveLayoutsLocalizations.select)
            sheet.choose(-1)
            tryCompare(results, "length", 1)
            compare(results[0], -1)
            compare(selections, 1)
        }

        function test_noSelectEntryOnDesktop() {
            let selections = 0
            const menu = PopupMenus.showPopupMenuWithSelection(tile, { left: 5, top: 5, right: 1024, bottom: 600 }, true, true,
                                                               entries(2), () => selections++, record)
            tryCompare(menu, "opened", true)
            compare(menu.entries.length, 2)
            menu.choose(11)
            tryCompare(results, "length", 1)
            compare(results[0], 11)
            compare(selections, 0)
        }
    }
}
