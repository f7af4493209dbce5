import QtQuick
import QtQuick.Controls
import QtTest
import Sonarell.Layouts
import LayoutsTest

Item {
    id: top
    width: 1200
    height: 700

    TrackRowsModel { id: tracks; count: 200 }
    RowSelection { id: selection }

    Component {
        id: titleCell
        Text {
            objectName: "titleCell"
            property var value
            property int row: -1
            text: "T:" + value
        }
    }
    Component {
        id: footerView
        Rectangle { objectName: "footerView"; color: "lightblue"; height: 52 }
    }

    Component {
        id: tableComponent
        ListItemTable {
            height: 600
            model: tracks
            columnLabels: ["Title", "Artist", "Album"]
            cellRoles: ["title", "artist", "album"]
            cellComponents: [titleCell]
            leadingRole: "number"
            dividers: true
        }
    }

    SignalSpy { id: widthsSpy; signalName: "columnWidthsReported" }
    SignalSpy { id: chosenSpy; signalName: "popupMenuItemSelected" }
    SignalSpy { id: selectSpy; signalName: "itemSelectionChanged" }
    SignalSpy { id: tapSpy; signalName: "tapped" }

    TestCase {
        name: "ListItemTable"
        when: windowShown

        function init() {
            TestThemes.use({ medium: 0 })
            tracks.count = 200
            tracks.shift = 0
            selection.clear()
        }

        function make(properties) {
            const props = properties || {}
            if (props.width === undefined)
                props.width = 1000 + Layouts.theme.scrollbar.thickness
            const table = createTemporaryObject(tableComponent, top, props)
            verify(table)
            tryVerify(() => table.view !== null && table.view.dataView.rows > 0)
            waitForRendering(table)
            return table
        }
        function args(spy, i) {
            return Array.prototype.slice.call(spy.signalArguments[i])
        }
        // Drags item by dx, in steps, measured in the window (the item may move meanwhile).
        function drag(item, x, dx) {
            const start = item.mapToItem(top, x, 10)
            mousePress(item, x, 10)
            for (let step = 1; step <= 4; ++step)
                mouseMove(top, start.x + dx * step / 4, start.y)
            mouseRelease(top, start.x + dx, start.y)
        }
        function cell(view, column, row) {
            return view.itemAtCell(Qt.point(column, row))
        }

        function test_widths_data() {
            return [
                { tag: "three labels", menu: false, extra: 0, widths: [52, 316, 316, 316] },
                { tag: "with a menu", menu: true, extra: 52, widths: [52, 316, 316, 316, 52] },
            ]
        }
        function test_widths(data) {
            const props = { width: 1000 + data.extra + Layouts.theme.scrollbar.thickness }
            if (data.menu)
                props.popupMenuItemsBuilder = (i) => [{ value: 1, text: "Play" }]
            const table = make(props)
            const d = table.view
            compare(d.columns.widths, data.widths)
            compare(cell(d.dataView, 0, 0).width, 316)
            compare(cell(d.dataView, 2, 0).width, 316)
            compare(d.dataView.x, 52)
            compare(d.dataView.width, 948)
            compare(d.menuView.visible, data.menu)
            if (data.menu)
                compare(d.menuView.x, 1000)
        }

        function test_fractionsAndDamagedWidths_data() {
            return [
                { tag: "fractions", fractions: [0.5, 0.3, 0.2], widths: [], expected: [52, 400, 240, 160] },
                { tag: "two stored widths", fractions: [], widths: [300, 250], expected: [52, 248, 248, 248] },
                { tag: "NaN", fractions: [0.5, NaN, 0.2], widths: [], expected: [52, 248, 248, 248] },
            ]
        }
        function test_fractionsAndDamagedWidths(data) {
            // 800 available for the fractions; 744 / 3 = 248 for the others.
            const available = data.tag === "fractions" ? 800 : 744
            const table = make({ width: available + 52 + Layouts.theme.scrollbar.thickness,
                                 columnFractions: data.fractions, columnWidths: data.widths })
            const expected = data.expected
            tryCompare(table.view.columns, "widths", expected)
            compare(cell(table.view.dataView, 0, 0).width, expected[1])
        }

        // Dragging a header handle widens the column and reports the data
        // widths only; the header follows.
        function test_dragHandleReportsDataWidths() {
            const table = make({ reportColumnWidths: true,
                                 popupMenuItemsBuilder: (i) => [{ value: 1, text: "Play" }],
                                 width: 1052 + Layouts.theme.scrollbar.thickness })
            widthsSpy.target = table
            widthsSpy.clear()
            const handle = findChild(table, "resizeHandle_0")
            verify(handle)
            drag(handle, handle.width / 2, 84)
            verify(widthsSpy.count >= 1)
            compare(args(widthsSpy, widthsSpy.count - 1)[0], [400, 316, 316])
            tryCompare(cell(table.view.dataView, 0, 0), "width", 400)
            compare(findChild(table, "headerCell_0").width, 400)
            tryCompare(findChild(table, "headerCell_1"), "x", 400)
        }

        // The column-control popup opens from a header cell with a handle.
        function test_columnControlPopup() {
            const table = make({ reportColumnWidths: true })
            widthsSpy.target = table
            widthsSpy.clear()
            mouseClick(findChild(table, "headerCell_1"))
            const popup = findChild(table, "columnControl")
            tryCompare(popup, "opened", true)
            const handle = findChild(popup.contentItem, "controlHandle")
            verify(handle)
            drag(handle, 4, -100)
            compare(args(widthsSpy, widthsSpy.count - 1)[0], [316, 216, 316])
            // Never below 200.
            drag(handle, 4, -300)
            compare(args(widthsSpy, widthsSpy.count - 1)[0], [316, 200, 316])
        }

        function test_windowResize_data() {
            return [
                { tag: "controlled", controlled: true, expected: [52, 400, 316, 316] },
                { tag: "uncontrolled", controlled: false, expected: [52, 216, 216, 216] },
            ]
        }
        function test_windowResize(data) {
            const table = make({ reportColumnWidths: data.controlled })
            table.view.columns.resize(1, 400)
            table.width = 700 + Layouts.theme.scrollbar.thickness
            tryCompare(table.view.columns, "widths", data.expected)
            tryCompare(cell(table.view.dataView, 0, 0), "width", data.expected[1])
        }

        // The three views stay row-aligned; the fixed columns stay put sideways.
        function test_viewsStayAligned() {
            const table = make({ popupMenuItemsBuilder: (i) => [{ value: 1, text: "Play" }], width: 900 })
            const d = table.view
            d.dataView.contentY = 52 * 40 + 13
            waitForRendering(table)
            compare(d.leadingView.contentY, d.dataView.contentY)
            compare(d.menuView.contentY, d.dataView.contentY)
            const lead = cell(d.leadingView, 0, 41)
            const data = cell(d.dataView, 0, 41)
            verify(lead && data)
            compare(lead.mapToItem(table, 0, 0).y, data.mapToItem(table, 0, 0).y)
            compare(lead.value, 42)
            // A jump to the end.
            tracks.count = 100000
            tryVerify(() => d.dataView.rows === 100000)
            d.dataView.positionViewAtRow(99999, TableView.AlignBottom)
            waitForRendering(table)
            const lastLead = cell(d.leadingView, 0, 99999)
            const lastData = cell(d.dataView, 0, 99999)
            const lastMenu = cell(d.menuView, 0, 99999)
            verify(lastLead && lastData && lastMenu)
            compare(lastLead.mapToItem(table, 0, 0).y, lastData.mapToItem(table, 0, 0).y)
            compare(lastMenu.mapToItem(table, 0, 0).y, lastData.mapToItem(table, 0, 0).y)
            compare(lastLead.value, 100000)
            compare(findChild(lastData, "titleCell").text, "T:Title 99999")
            // Sideways: the data and the header move, the fixed columns do not.
            const header0 = findChild(table, "headerCell_0")
            const before = header0.mapToItem(table, 0, 0).x
            d.dataView.contentX = 120
            waitForRendering(table)
            compare(header0.mapToItem(table, 0, 0).x, before - 120)
            compare(lastLead.mapToItem(table, 0, 0).x, 0)
            compare(d.menuView.mapToItem(table, 0, 0).x, 900 - 52 - d.barThickness)
            compare(lastData.mapToItem(table, 0, 0).x, 52 - 120)
        }

        // Hovering a row shows its check box; moving away shows the number
        // again unless the row is selected. Toggling asks the caller.
        function test_hoverCheckBox() {
            const table = make({ isItemSelected: (i) => selection.contains(i), selectionNotifier: selection })
            selectSpy.target = table
            selectSpy.clear()
            const row3 = cell(table.view.leadingView, 0, 3)
            const box = findChild(row3, "rowCheckBox")
            verify(!box.visible)
            mouseMove(table, 200, 52 + 3 * 52 + 20)
            tryCompare(table, "hoverIndex", 3)
            tryCompare(box, "visible", true)
            compare(box.checked, false)
            mouseClick(box)
            compare(selectSpy.count, 1)
            compare(args(selectSpy, 0), [3, true])
            // The caller has not selected it yet: the box shows the caller's answer.
            compare(box.checked, false)
            selection.set(3, true)
            tryCompare(box, "checked", true)
            mouseMove(table, 200, 52 + 6 * 52 + 20)
            tryCompare(table, "hoverIndex", 6)
            verify(box.visible) // selected
            selection.set(3, false)
            tryCompare(box, "visible", false)
            verify(findChild(cell(table.view.leadingView, 0, 6), "rowCheckBox").visible)
            mouseMove(top, 1150, 650)
            tryCompare(table, "hoverIndex", -1)
        }

        // A non-selectable row never shows a check box.
        function test_notSelectable() {
            const table = make({ isItemSelected: (i) => true, isItemSelectable: (i) => i !== 2,
                                 selectionNotifier: selection })
            verify(!findChild(cell(table.view.leadingView, 0, 2), "rowCheckBox").visible)
            verify(findChild(cell(table.view.leadingView, 0, 1), "rowCheckBox").visible)
        }

        function test_rightClickMenu() {
            const table = make({ popupMenuItemsBuilder: (i) => [{ value: 7, text: "Play" }, { value: 9, text: "Delete" }],
                                 width: 1100 })
            chosenSpy.target = table
            chosenSpy.clear()
            mouseClick(table, 300, 52 + 4 * 52 + 10, Qt.RightButton)
            const menu = table.openMenu
            verify(menu)
            tryCompare(menu, "opened", true)
            const corner = menu.contentItem.mapToItem(null, 0, 0)
            const pointer = table.mapToItem(null, 300, 52 + 4 * 52 + 10)
            compare(corner.x, pointer.x)
            compare(corner.y, pointer.y)
            mouseClick(findChild(menu.contentItem, "menuEntry1"))
            tryCompare(chosenSpy, "count", 1)
            compare(args(chosenSpy, 0), [4, 9])
            // Dismissed: nothing is called.
            mouseClick(table, 300, 52 + 2 * 52 + 10, Qt.RightButton)
            const second = table.openMenu
            verify(second !== menu)
            tryCompare(second, "opened", true)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !second || second.opened !== true)
            wait(50)
            compare(chosenSpy.count, 1)
        }

        function test_menuButton() {
            const table = make({ popupMenuItemsBuilder: (i) => i === 1 ? [] : [{ value: 5, text: "Play" }],
                                 width: 1100 })
            chosenSpy.target = table
            chosenSpy.clear()
            verify(!findChild(cell(table.view.menuView, 0, 1), "rowMenuButton").visible)
            const button = findChild(cell(table.view.menuView, 0, 2), "rowMenuButton")
            verify(button.visible)
            compare(button.width, 36)
            mouseClick(button)
            tryVerify(() => button.menu && button.menu.opened)
            mouseClick(findChild(button.menu.contentItem, "menuEntry0"))
            tryCompare(chosenSpy, "count", 1)
            compare(args(chosenSpy, 0), [2, 5])
        }

        // A row menu acts on the item it was opened for: the wheel does not
        // move the table under it, and when rows move (items inserted above)
        // the action goes to the item's new row.
        function test_menuActsOnItsItem_data() {
            return [{ tag: "menu button", button: true }, { tag: "right click", button: false }]
        }
        function test_menuActsOnItsItem(data) {
            const table = make({ popupMenuItemsBuilder: (i) => [{ value: 7, text: "Play" }, { value: 9, text: "Delete" }],
                                 width: 1100 })
            chosenSpy.target = table
            chosenSpy.clear()
            let menu = null
            if (data.button) {
                const button = findChild(cell(table.view.menuView, 0, 2), "rowMenuButton")
                mouseClick(button)
                tryVerify(() => button.menu && button.menu.opened)
                menu = button.menu
            } else {
                mouseClick(table, 300, 52 + 2 * 52 + 10, Qt.RightButton)
                menu = table.openMenu
                tryCompare(menu, "opened", true)
            }
            const before = table.view.dataView.contentY
            mouseWheel(table, 300, 400, 0, -1200)
            wait(50)
            compare(table.view.dataView.contentY, before)
            verify(menu.opened)
            tracks.shift = 3
            mouseClick(findChild(menu.contentItem, "menuEntry1"))
            tryCompare(chosenSpy, "count", 1)
            compare(args(chosenSpy, 0), [5, 9])
        }

        // The item went away while its menu was open: nothing is done.
        function test_menuOfAGoneItemDoesNothing() {
            const table = make({ popupMenuItemsBuilder: (i) => [{ value: 9, text: "Delete" }], width: 1100 })
            chosenSpy.target = table
            chosenSpy.clear()
            mouseClick(table, 300, 52 + 2 * 52 + 10, Qt.RightButton)
            const menu = table.openMenu
            tryCompare(menu, "opened", true)
            tracks.count = 2
            mouseClick(findChild(menu.contentItem, "menuEntry0"))
            tryVerify(() => !menu || !menu.visible)
            wait(50)
            compare(chosenSpy.count, 0)
        }

        function test_noMenuBuilderNoMenu() {
            const table = make({})
            compare(table.view.columns.widths.length, 4)
            verify(!table.view.menuView.visible)
            mouseClick(table, 300, 52 + 10, Qt.RightButton)
            compare(table.openMenu, null)
        }

        function test_tap() {
            const table = make({})
            tapSpy.target = table
            tapSpy.clear()
            mouseClick(table, 400, 52 + 5 * 52 + 20)
            compare(tapSpy.count, 1)
            compare(tapSpy.signalArguments[0][0], 5)
            mouseClick(table, 20, 52 + 1 * 52 + 20)
            compare(tapSpy.signalArguments[1][0], 1)
        }

        // A double click opens its row once, on the data cells and on the
        // leading square alike; a later click opens it again.
        function test_doubleClickTapsOnce_data() {
            return [{ tag: "cell", x: 400 }, { tag: "leading", x: 20 }]
        }
        function test_doubleClickTapsOnce(data) {
            const table = make({})
            tapSpy.target = table
            tapSpy.clear()
            Pointer.doubleClick(table, data.x, 52 + 3 * 52 + 20)
            compare(tapSpy.count, 1)
            compare(tapSpy.signalArguments[0][0], 3)
            mouseClick(table, data.x, 52 + 3 * 52 + 20)
            compare(tapSpy.count, 2)
            compare(tapSpy.signalArguments[1][0], 3)
        }

        function test_footerRow() {
            tracks.count = 3
            const table = make({ footerComponent: footerView })
            compare(table.view.dataView.rows, 4)
            const footer = findChild(table, "footerLoader")
            tryVerify(() => footer.item !== null)
            compare(footer.item.mapToItem(table.view.area, 0, 0).y, 52 + 3 * 52)
            compare(footer.item.width, table.view.dataView.width + 52)
            compare(findChild(cell(table.view.dataView, 0, 3), "titleCell"), null)
            compare(cell(table.view.leadingView, 0, 3).value, undefined)
        }

        function test_numberShrinksToFit() {
            tracks.count = 3
            const table = make({ leadingRole: "key" })
            const text = findChild(cell(table.view.leadingView, 0, 0), "leadingText")
            compare(text.text, "Track 000000")
            verify(text.contentWidth <= 52)
            verify(text.contentWidth > 0)
            const wide = createTemporaryQmlObject("import QtQuick; Text { text: 'Track 000000' }", top)
            wide.font = text.font
            verify(wide.contentWidth > 52)
        }

        function test_missingCellIsEmpty() {
            tracks.count = 3
            ignoreWarning(/no role .*composer/)
            const table = make({ cellRoles: ["title", "artist", "composer"], cellComponents: [] })
            const c = cell(table.view.dataView, 2, 0)
            verify(c)
            compare(c.value, undefined)
        }
    }
}
