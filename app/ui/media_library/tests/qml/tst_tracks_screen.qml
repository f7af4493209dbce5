import QtQuick
import QtTest
import Sonarell.LibraryScreens
import Sonarell.State
import LibraryScreensTest

Item {
    id: root
    width: 1024
    height: 700

    Component {
        id: screenComponent
        TracksScreen { width: root.width; height: root.height }
    }

    function findAll(item, name, out) {
        if (item.objectName === name)
            out.push(item)
        for (let i = 0; i < item.children.length; ++i)
            findAll(item.children[i], name, out)
        return out
    }

    // The delegates a table view shows.
    function liveCells(tableView) {
        const out = []
        const children = tableView.contentItem.children
        for (let i = 0; i < children.length; ++i) {
            if (children[i].visible && children[i].row !== undefined)
                out.push(children[i])
        }
        return out
    }

    TestCase {
        name: "TracksScreen"
        when: windowShown

        function initTestCase() {
            TestHost.useTheme(0)
            TestHost.loadEnglish()
            TestHost.makeLibrary()
            TestHost.initConfiguration()
        }

        function cleanup() {
            TestHost.resort(null, "reset")
        }

        function makeScreen() {
            const screen = createTemporaryObject(screenComponent, root)
            verify(screen)
            TestHost.follow(screen.tracks)
            tryVerify(() => screen.table !== null && screen.tracks.sortKey !== "")
            waitForRendering(screen)
            return screen
        }

        function sameWidths(a, b) {
            if (a.length !== b.length)
                return false
            for (let i = 0; i < a.length; ++i) {
                if (Math.abs(a[i] - b[i]) > 0.001)
                    return false
            }
            return true
        }

        function test_rowsAndHeader52() {
            TestHost.setStoredWidths([])
            const screen = makeScreen()
            // Without stored widths: shares of the window width less the
            // cover and menu columns; the year column at least as wide as
            // "Unknown Year" needs, the other four sharing the rest 5:4:3:3.
            const w = Math.max(screen.Window.window.width - 104, 240)
            const widths = screen.table.columnWidths
            const year = widths[4]
            verify(year >= w * 2 / 17 - 0.001 && year <= w / 2 + 0.001, String(year))
            const r = w - year
            verify(sameWidths(widths, [r * 5 / 15, r * 4 / 15, r * 3 / 15, r * 3 / 15, year]), String(widths))
            const view = screen.table.view
            compare(view.headerRow.height, 52)
            const rows = liveCells(view.dataView)
            verify(rows.length > 5)
            for (const row of rows)
                compare(row.height, 52)
            // The table's delegates are reused while scrolling.
            verify(view.dataView.reuseItems)
            verify(view.leadingView.reuseItems)
            // The tab's header row above the table.
            verify(view.dataView.rows >= screen.tracks.count)
        }

        // A title or artists cut to a narrow column show whole, as plain
        // text, in a tooltip while the pointer rests on them; a whole text
        // has none.
        function test_cutCellShowsItsTooltip() {
            TestHost.setStoredWidths([70, 70, 200, 200, 120])
            const screen = makeScreen()
            const view = screen.table.view
            compare(screen.table.columnWidths[0], 70)
            let cut = null
            let whole = null
            tryVerify(() => {
                const cells = findAll(view.dataView, "tracksTableCell", []).filter(c => c.visible && c.width > 0)
                cut = cells.find(c => c.truncated && c.plainText.length > 0) || null
                whole = cells.find(c => !c.truncated && c.plainText.length > 0 && c.width > 100) || null
                return cut !== null && whole !== null
            })
            mouseMove(whole, 4, whole.height / 2)
            wait(50)
            const wholeTip = findAll(whole, "truncatedTextToolTip", [])[0]
            verify(wholeTip)
            verify(!wholeTip.toolTip || !wholeTip.toolTip.visible)
            mouseMove(cut, 4, cut.height / 2)
            const tip = findAll(cut, "truncatedTextToolTip", [])[0]
            verify(tip)
            tryVerify(() => tip.toolTip !== null && tip.toolTip.visible)
            compare(tip.toolTip.text, cut.plainText)
            // The pointer leaves the rows (a hovered row shows its check box).
            mouseMove(root, root.width / 2, 1)
            TestHost.setStoredWidths([])
        }

        // The selection column shows and changes the process-wide selection.
        function test_selection() {
            Selection.clear()
            const screen = makeScreen()
            const leading = screen.table.view.leadingView
            compare(findAll(leading, "rowCheckBox", []).filter(c => c.visible).length, 0)
            screen.tracks.setSelected(1, true)
            tryVerify(() => findAll(leading, "rowCheckBox", []).filter(c => c.visible).length === 1)
            const box = findAll(leading, "rowCheckBox", []).filter(c => c.visible)[0]
            verify(box.checked)
            // Unchecking the box unselects the track everywhere.
            mouseClick(box)
            compare(Selection.count, 0)
            verify(!screen.tracks.isSelected(1))
            // The table's selection change selects the row's track.
            screen.table.itemSelectionChanged(3, true)
            compare(Selection.count, 1)
            verify(screen.tracks.isSelected(3))
            Selection.clear()
        }

        function test_sortKey_data() {
            return [
                { tag: "track sort type", change: "trackType", rebuilt: true },
                { tag: "track sort direction", change: "trackDirection", rebuilt: true },
                { tag: "album sort", change: "albumSort", rebuilt: false },
            ]
        }

        // A new track sort builds a new table, which reads the stored widths
        // again; other library changes keep the table and its widths.
        function test_sortKey(data) {
            const first = [300, 200, 150, 120, 80]
            const second = [310, 210, 160, 130, 90]
            TestHost.setStoredWidths(first)
            const screen = makeScreen()
            const table = screen.table
            verify(sameWidths(table.columnWidths, first))
            const made = screen.tablesMade
            TestHost.setStoredWidths(second)
            TestHost.resort(screen.tracks, data.change)
            if (data.rebuilt) {
                tryCompare(screen, "tablesMade", made + 1)
                verify(screen.table !== table)
                verify(sameWidths(screen.table.columnWidths, second))
            } else {
                wait(100)
                compare(screen.tablesMade, made)
                verify(screen.table === table)
                verify(sameWidths(screen.table.columnWidths, first))
            }
        }

        // Several resizes within a second store the last widths once, as
        // the configuration database reads them back.
        function test_resizeSavesDebounced() {
            TestHost.setStoredWidths([])
            const screen = makeScreen()
            const columns = screen.table.view.columns
            // Counts the saver's pending changes: one while the burst keeps
            // its quiet second from ending.
            let pendingChanges = 0
            const counter = () => ++pendingChanges
            screen.saver.pendingChanged.connect(counter)
            // The longest quiet time the burst had, by the clock.
            let last = Date.now()
            let longestQuiet = 0
            const step = () => {
                const now = Date.now()
                longestQuiet = Math.max(longestQuiet, now - last)
                last = now
            }
            columns.resize(1, 260)
            wait(200)
            step()
            columns.resize(2, 230)
            wait(200)
            step()
            columns.resize(1, 280)
            const expected = columns.dataWidths
            compare(expected[0], 280)
            compare(expected[1], 230)
            verify(screen.saver.pending)
            wait(500)
            const early = TestHost.storedWidths()
            step()
            // Nothing is stored while no quiet second has passed (a timer
            // may end 5 % early). A loaded machine can stretch the waits
            // past it; the early read then tells nothing.
            if (longestQuiet < 900) {
                compare(pendingChanges, 1)
                verify(screen.saver.pending)
                compare(early.length, 0)
            } else {
                console.log("the waits took " + longestQuiet + " ms; early read not checked")
            }
            tryVerify(() => sameWidths(TestHost.storedWidths(), expected), 3000)
            screen.saver.pendingChanged.disconnect(counter)
            // The table's own list stays as it was made.
            verify(!sameWidths(screen.table.columnWidths, expected))
        }

        function test_leavingTheTabDropsThePendingSave() {
            TestHost.setStoredWidths([])
            const screen = makeScreen()
            screen.table.view.columns.resize(1, 270)
            verify(screen.saver.pending)
            screen.destroy()
            wait(1500)
            compare(TestHost.storedWidths().length, 0)
        }
    }
}
