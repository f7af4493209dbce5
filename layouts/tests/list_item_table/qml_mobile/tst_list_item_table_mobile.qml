import QtQuick
import QtQuick.Controls
import QtTest
import Sonarell.Layouts
import LayoutsTest

// Run with SONARELL_LAYOUT_VARIANT=mobile: the theme of the platform's build
// context is the mobile one.
Item {
    id: top
    width: 412
    height: 800

    TrackRowsModel { id: tracks; count: 50 }
    RowSelection { id: selection }

    Component {
        id: headerView
        Rectangle { objectName: "headerView"; color: "orange" }
    }
    Component {
        id: footerView
        Rectangle { objectName: "footerView"; color: "lightblue" }
    }

    Component {
        id: tableComponent
        ListItemTable {
            width: 412
            height: 800
            model: tracks
            columnLabels: ["Title", "Artist", "Album"]
            cellRoles: ["title", "artist", "album"]
            leadingRole: "number"
        }
    }

    SignalSpy { id: selectSpy; signalName: "itemSelectionChanged" }
    SignalSpy { id: chosenSpy; signalName: "popupMenuItemSelected" }
    SignalSpy { id: tapSpy; signalName: "tapped" }

    TestCase {
        name: "ListItemTableMobile"
        when: windowShown

        function init() {
            VariantTheme.use()
            tracks.count = 50
            tracks.titleSuffix = ""
            selection.clear()
        }

        function make(properties) {
            const table = createTemporaryObject(tableComponent, top, properties || {})
            verify(table)
            tryVerify(() => table.view !== null)
            waitForRendering(table)
            return table
        }
        function rows(table, name) {
            const out = []
            const list = table.view.list
            const children = list.contentItem.children
            for (let i = 0; i < children.length; ++i) {
                const child = children[i]
                if (child.visible && child.objectName === name)
                    out.push(child)
            }
            out.sort((a, b) => a.y - b.y)
            return out
        }
        function args(spy, i) {
            return Array.prototype.slice.call(spy.signalArguments[i])
        }

        function test_overrideGivesTheMobileList() {
            compare(Layouts.theme.layoutVariant, 2)
            const table = make({})
            verify(table.mobile)
            verify(table.view.list)
            compare(table.rowHeight, 72)
        }

        function test_scrollViewFormExtents_data() {
            return [
                { tag: "no header", header: false, height: undefined, extent: 0 },
                { tag: "header", header: true, height: undefined, extent: 73 },
                { tag: "header 40", header: true, height: 40, extent: 41 },
            ]
        }
        function test_scrollViewFormExtents(data) {
            const props = {}
            if (data.header)
                props.headerComponent = headerView
            if (data.height !== undefined)
                props.headerHeight = data.height
            const table = make(props)
            compare(table.view.list.headerExtent, data.extent)
            const items = rows(table, "mobileItemRow")
            verify(items.length > 3)
            compare(items[0].height, 73)
            compare(items[0].y, data.extent)
            compare(items[1].y - items[0].y, 73)
        }

        function test_lastItemHasNoDivider() {
            tracks.count = 3
            const table = make({})
            const items = rows(table, "mobileItemRow")
            compare(items.length, 3)
            verify(findChild(items[0], "rowDivider").visible)
            verify(findChild(items[1], "rowDivider").visible)
            verify(!findChild(items[2], "rowDivider").visible)
        }

        function test_pageSectionForm() {
            tracks.count = 3
            const page = createTemporaryQmlObject("import QtQuick; Flickable { width: 412; height: 800; contentHeight: 2000 }", top)
            const table = make({ pageSection: true, pageFlickable: page, headerComponent: headerView,
                                 footerComponent: footerView })
            table.parent = page.contentItem
            verify(table.view.sectionForm)
            tryVerify(() => table.view.implicitHeight > 0)
            // Header, 3 items and the footer, a divider between every two.
            compare(table.view.implicitHeight, 73 + 3 * 73 + 73)
            // A page's rows follow it over its first frames.
            tryVerify(() => rows(table, "mobileItemRow").length === 3 && rows(table, "mobileFooterRow").length === 1
                      && rows(table, "mobileHeaderRow").length === 1)
            const items = rows(table, "mobileItemRow")
            compare(items.length, 3)
            verify(findChild(items[2], "rowDivider").visible)
            compare(rows(table, "mobileFooterRow").length, 1)
            compare(rows(table, "mobileHeaderRow").length, 1)
            compare(rows(table, "mobileFooterRow")[0].y, 73 + 3 * 73)
        }

        // With a scroll bar label the page-section flag gives the scroll view.
        function test_labelTakesTheScrollViewForm() {
            const table = make({ pageSection: true, scrollbarLabel: true })
            verify(!table.view.sectionForm)
        }

        // A row without a key (the footer) shows no label.
        function test_footerHasNoLabel() {
            tracks.count = 3
            const table = make({ scrollbarLabel: true, footerComponent: footerView })
            compare(table.view.labelOf(0), "Track 000000")
            compare(table.view.labelOf(3), "")
            compare(table.view.list.labelAt(3 * 73 + 10), "")
            compare(table.view.list.labelAt(10), "Track 000000")
        }

        function test_titleAndSubtitle() {
            tracks.count = 3
            const table = make({ cellRoles: ["titleText", "artistsText", "year"] })
            const all = rows(table, "mobileItemRow")
            const row = findChild(all[1], "mobileTitle").parent.parent.parent
            compare(findChild(row, "mobileTitle").text, "Title 1")
            compare(findChild(row, "mobileSubtitle").text, "Artist 1, Guest 1")
            verify(findChild(row, "mobileSubtitle").visible)
            // The year is shown as it is; the tappable texts are not repeated.
            const shown = []
            for (let c = 0; c < 3; ++c)
                shown.push(MobileRowText.isTappableText(row.cells[c]))
            compare(shown, [true, true, false])
        }

        // A row whose content changes (a track's tags saved) shows the new
        // content at once, in place: the row count stays the same.
        function test_changedContentIsShown() {
            tracks.count = 3
            const table = make({ cellRoles: ["titleText", "artistsText", "year"] })
            const row = findChild(rows(table, "mobileItemRow")[1], "mobileTitle").parent.parent.parent
            compare(findChild(row, "mobileTitle").text, "Title 1")
            tracks.titleSuffix = " (edited)"
            tryCompare(findChild(row, "mobileTitle"), "text", "Title 1 (edited)")
            compare(rows(table, "mobileItemRow").length, 3)
        }

        function test_noTappableTextNoTitle_data() {
            return [
                { tag: "none", roles: ["title", "artist", "year"], title: false, subtitle: false },
                { tag: "one", roles: ["titleText", "artist", "year"], title: true, subtitle: false },
            ]
        }
        function test_noTappableTextNoTitle(data) {
            tracks.count = 3
            const table = make({ cellRoles: data.roles })
            const item = rows(table, "mobileItemRow")[0]
            compare(findChild(item, "mobileTitle").visible, data.title)
            compare(findChild(item, "mobileSubtitle").visible, data.subtitle)
        }

        // Select in an item's menu turns check boxes on in every row; tapping
        // a leading box then toggles that row.
        function test_selectThroughMenu() {
            const table = make({ isItemSelected: (i) => selection.contains(i), selectionNotifier: selection,
                                 popupMenuItemsBuilder: (i) => [{ value: 3, text: "Play" }] })
            selectSpy.target = table
            selectSpy.clear()
            chosenSpy.target = table
            chosenSpy.clear()
            const items = rows(table, "mobileItemRow")
            // No check box is shown (none is made) before the selection is.
            const hidden = findChild(items[1], "rowCheckBox")
            verify(!hidden || !hidden.visible)
            const button = findChild(items[1], "mobileMenuButton")
            verify(button.visible)
            mouseClick(button)
            const sheet = table.openMenu
            verify(sheet)
            tryCompare(sheet, "opened", true)
            tryVerify(() => findChild(sheet.contentItem, "sheetEntry0") !== null)
            const entry = findChild(sheet.contentItem, "sheetEntry0")
            compare(entry.modelData.value, -1)
            entry.clicked()
            tryCompare(selectSpy, "count", 1)
            compare(args(selectSpy, 0), [1, true])
            compare(chosenSpy.count, 0) // -1 is never passed on
            verify(table.itemSelectionInvoked)
            tryVerify(() => findChild(items[4], "rowCheckBox") !== null && findChild(items[4], "rowCheckBox").visible)
            const leading = findChild(items[4], "mobileLeading")
            mouseClick(leading, 36, 36)
            compare(selectSpy.count, 2)
            compare(args(selectSpy, 1), [4, true])
        }

        // The menu's sheet closes after its table has gone (the page was
        // left while it slid away): the choice reaches nothing, and nothing
        // is printed.
        function test_menuOutlivesItsTable() {
            failOnWarning(/.*/)
            const table = createTemporaryObject(tableComponent, top,
                                                { popupMenuItemsBuilder: (i) => [{ value: 3, text: "Play" }] })
            verify(table)
            tryVerify(() => table.view !== null)
            waitForRendering(table)
            chosenSpy.target = table
            chosenSpy.clear()
            const button = findChild(rows(table, "mobileItemRow")[1], "mobileMenuButton")
            mouseClick(button)
            const sheet = table.openMenu
            verify(sheet)
            tryCompare(sheet, "opened", true)
            tryVerify(() => findChild(sheet.contentItem, "sheetEntry0") !== null)
            findChild(sheet.contentItem, "sheetEntry0").clicked()
            table.destroy()
            tryVerify(() => !sheet.visible)
            wait(50)
            compare(chosenSpy.count, 0)
        }

        // A double tap opens its row once.
        function test_doubleTapOpensOnce() {
            const table = make({})
            tapSpy.target = table
            tapSpy.clear()
            const item = rows(table, "mobileItemRow")[2]
            Pointer.doubleClick(item, item.width / 2, 36)
            compare(tapSpy.count, 1)
            compare(tapSpy.signalArguments[0][0], 2)
        }

        function test_noMenuBuilderNoButton() {
            const table = make({})
            const items = rows(table, "mobileItemRow")
            verify(!findChild(items[0], "mobileMenuButton").visible)
            mousePress(items[0], 200, 36)
            wait(900)
            mouseRelease(items[0], 200, 36)
            compare(table.openMenu, null)
        }
    }
}
