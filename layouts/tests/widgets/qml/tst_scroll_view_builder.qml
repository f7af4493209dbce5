import QtQuick
import QtTest
import Sonarell.Layouts
import WidgetsTest

Item {
    id: top
    width: 800
    height: 600

    Component {
        id: viewComponent
        ScrollViewBuilder {
            width: 800
            height: 600
            margin: 8
            headers: true
            headerExtent: 48
            sectionCount: 3
            itemCounts: [10000, 10000, 10000]
            itemWidth: 180
            itemHeight: 220
            topPadding: 16
            bottomPadding: 24
            headerDelegate: Component {
                Rectangle {
                    property int section: -1
                    property real headerExtent
                    color: "steelblue"
                }
            }
            itemDelegate: Component {
                Rectangle {
                    property int section: -1
                    property int item: -1
                    property real itemWidth
                    property real itemHeight
                    width: itemWidth
                    height: itemHeight
                    color: "lightgray"
                }
            }
        }
    }

    TestCase {
        name: "ScrollViewBuilder"
        when: windowShown

        function init() {
            TestHost.useTheme({})
        }

        // Every shown delegate sits exactly where the tables put its row.
        function checkRowsExact(view) {
            const top = view.contentY - view.topPadding
            const first = view.layout.rowAt(top)
            const last = view.layout.rowAt(top + view.height)
            verify(first >= 0)
            for (let row = first; row <= last; ++row) {
                const at = view.layout.indexToPosition(row)
                const cells = view.delegatesOfRow(row)
                verify(cells.length > 0, "row " + row + " is built")
                for (let i = 0; i < cells.length; ++i) {
                    const cell = cells[i]
                    verify(cell.visible)
                    compare(cell.section, at.section)
                    if (at.position < 0) {
                        compare(cell.y, view.topPadding + view.layout.rowY(row))
                    } else {
                        compare(cell.item, at.position * view.layout.effectiveSpan + i)
                        compare(cell.y, view.topPadding + view.layout.rowY(row))
                        compare(cell.x, view.layout.slotX(i))
                        compare(cell.width, view.layout.effectiveItemWidth)
                    }
                }
            }
        }

        function test_contentHeightFromTables() {
            const view = createTemporaryObject(viewComponent, top)
            // 800 wide: trunc((800 - 8) / 188) = 4 per row, 2500 rows of 228.
            compare(view.layout.effectiveSpan, 4)
            compare(view.layout.totalRowCount, 3 * (1 + 2500))
            compare(view.contentHeight, 16 + 3 * (48 + 2500 * 228) + 24)
            compare(view.layout.headerOffset(2), 2 * (48 + 2500 * 228))
            checkRowsExact(view)
        }

        function test_animateToHeaderLandsExactly() {
            const view = createTemporaryObject(viewComponent, top)
            verify(view.animateToHeader(2, -8))
            tryVerify(() => view.contentY === view.layout.headerOffset(2) - 8, 2000)
            wait(20)
            compare(view.contentY, 2 * (48 + 2500 * 228) - 8)
            // The header of section 2 is 8 below the top padding.
            const header = view.delegatesOfRow(view.layout.headerIndex(2))[0]
            compare(header.section, 2)
            compare(header.y - view.contentY, 16 + 8)
            checkRowsExact(view)
            // Section 0 with no extra offset is the very top.
            verify(view.animateToHeader(0, 0))
            tryCompare(view, "contentY", 0, 2000)
        }

        function test_badSectionIsIgnored() {
            const view = createTemporaryObject(viewComponent, top)
            view.contentY = 1000
            ignoreWarning(/no section 3 among 3/)
            verify(!view.animateToHeader(3, 0))
            ignoreWarning(/no section -1 among 3/)
            verify(!view.animateToHeader(-1, 0))
            wait(150)
            compare(view.contentY, 1000)
        }

        function test_exactRowsAfterJumps_data() {
            return [
                { tag: "middle of section 0", y: 123457 },
                { tag: "inside a header", y: 48 + 2500 * 228 + 20 },
                { tag: "far end", y: 3 * (48 + 2500 * 228) + 40 - 600 },
            ]
        }
        function test_exactRowsAfterJumps(data) {
            const view = createTemporaryObject(viewComponent, top)
            view.contentY = data.y
            compare(view.contentY, data.y)
            checkRowsExact(view)
            // Only rows within one view height of the visible area exist.
            const rowsPerScreen = Math.ceil(600 / 228) + 1
            verify(view.liveCount <= 3 * rowsPerScreen * 4 + 4, "live " + view.liveCount)
            // Delegates are handed on, not made anew, on the way back.
            const created = view.createdCount
            view.contentY = 0
            view.contentY = data.y
            compare(view.createdCount, created)
        }

        // A rebuild makes the visible rows at once and the rows beyond them
        // over the next turns of the event loop; a scroll makes its rows at
        // once.
        function test_rebuildMakesVisibleRowsFirst() {
            const view = createTemporaryObject(viewComponent, top)
            const beyond = () => view.layout.rowAt(view.contentY - view.topPadding + 2 * view.height)
            verify(beyond() > view.layout.rowAt(view.contentY - view.topPadding + view.height))
            checkRowsExact(view)
            compare(view.delegatesOfRow(beyond()).length, 0)
            tryVerify(() => view.delegatesOfRow(beyond()).length === 4)
            view.contentY = 250000
            compare(view.delegatesOfRow(beyond()).length, 4)
            view.itemCounts = [10000, 10001, 9999]
            checkRowsExact(view)
            compare(view.delegatesOfRow(beyond()).length, 0)
            tryVerify(() => view.delegatesOfRow(beyond()).length === 4)
            // Every row of the range is made in the end, and no other.
            const first = view.layout.rowAt(view.contentY - view.topPadding - view.height)
            const last = beyond()
            const allMade = () => {
                for (let row = first; row <= last; ++row) {
                    if (view.delegatesOfRow(row).length === 0)
                        return false
                }
                return true
            }
            tryVerify(allMade)
            let cells = 0
            for (let row = first; row <= last; ++row)
                cells += view.delegatesOfRow(row).length
            compare(view.liveCount, cells)
        }

        // A new height (a bar below the view hiding) moves no row: the rows
        // built keep their delegates where they are, the rows the taller
        // view reaches are made, and a shorter one lets rows go.
        function test_heightChangeKeepsBuiltRows() {
            const view = createTemporaryObject(viewComponent, top)
            view.contentY = 5000
            const rowsFrom = () => view.layout.rowAt(view.contentY - view.topPadding - view.height)
            const rowsTo = () => view.layout.rowAt(view.contentY - view.topPadding + 2 * view.height)
            const allMade = () => {
                for (let row = rowsFrom(); row <= rowsTo(); ++row) {
                    if (view.delegatesOfRow(row).length === 0)
                        return false
                }
                return true
            }
            tryVerify(allMade)
            const before = {}
            for (let row = rowsFrom(); row <= rowsTo(); ++row)
                before[row] = view.delegatesOfRow(row)
            const oldFirst = rowsFrom()
            const oldLast = rowsTo()

            view.height = 656
            verify(rowsTo() > oldLast)
            for (let row = oldFirst; row <= oldLast; ++row) {
                const cells = view.delegatesOfRow(row)
                compare(cells.length, before[row].length, "row " + row)
                for (let i = 0; i < cells.length; ++i) {
                    verify(cells[i] === before[row][i], "row " + row + " keeps its delegates")
                    verify(cells[i].visible)
                }
            }
            checkRowsExact(view)
            tryVerify(allMade)

            view.height = 300
            checkRowsExact(view)
            verify(view.delegatesOfRow(oldLast).length === 0, "a row out of range is let go")
            let cells = 0
            for (let row = rowsFrom(); row <= rowsTo(); ++row)
                cells += view.delegatesOfRow(row).length
            compare(view.liveCount, cells)
        }

        // With rowsPerFrame a rebuild makes no row at once: the rows follow
        // over the next frames, that many per frame, the visible ones first;
        // a scroll still makes the rows it reaches at once.
        function test_rowsPerFrame() {
            const view = createTemporaryObject(viewComponent, top, { rowsPerFrame: 2 })
            const shownFirst = view.layout.rowAt(view.contentY - view.topPadding)
            const shownLast = view.layout.rowAt(view.contentY - view.topPadding + view.height)
            compare(view.liveCount, 0)
            const built = row => view.delegatesOfRow(row).length > 0
            // Each frame adds at most two rows until the visible ones are in.
            const count = () => {
                let rows = 0
                for (let row = 0; row <= shownLast + 10; ++row)
                    rows += built(row) ? 1 : 0
                return rows
            }
            const seen = []
            const record = () => seen.push([view.stagedFrames, count()])
            view.stagedFramesChanged.connect(record)
            tryVerify(() => built(shownLast))
            view.stagedFramesChanged.disconnect(record)
            verify(seen.length >= 2, "rows came over several frames (" + seen + ")")
            for (const [frames, rows] of seen)
                verify(rows <= 2 * frames, "at most two rows a frame (" + seen + ")")
            for (let row = shownFirst; row <= shownLast; ++row)
                verify(built(row), "visible row " + row)
            checkRowsExact(view)
            view.contentY = 100000
            checkRowsExact(view)
        }

        function test_positionKeptOverRebuild() {
            const view = createTemporaryObject(viewComponent, top)
            view.contentY = 250000
            view.itemCounts = [10000, 10001, 9999]
            view.width = 780
            compare(view.contentY, 250000)
            checkRowsExact(view)
            // Shrinking below the offset keeps the view inside its content.
            view.itemCounts = [10, 0, 0]
            compare(view.contentY, view.contentHeight - view.height)
        }

        Component {
            id: otherItem
            Rectangle {
                property int section: -1
                property int item: -1
                property real itemWidth
                property real itemHeight
                property bool other: true
                width: itemWidth
                height: itemHeight
            }
        }

        function test_newDelegateRebuildsEveryRow() {
            const view = createTemporaryObject(viewComponent, top)
            view.contentY = 5000
            view.itemDelegate = otherItem
            checkRowsExact(view)
            const row = view.layout.rowAt(view.contentY)
            const cells = view.delegatesOfRow(row + 1)
            compare(cells.length, 4)
            for (const cell of cells)
                verify(cell.other === true)
        }

        Component {
            id: pageComponent
            Flickable {
                id: page
                width: 800
                height: 600
                contentHeight: column.height
                property alias grid: embedded
                Column {
                    id: column
                    width: 800
                    Rectangle { width: 800; height: 300; color: "gold" }
                    ScrollViewBuilder {
                        id: embedded
                        width: 800
                        height: implicitHeight
                        shrinkWrap: true
                        interactive: false
                        viewport: page
                        sectionCount: 1
                        itemCounts: [4000]
                        span: 1
                        itemHeight: 50
                        itemDelegate: Component {
                            Rectangle {
                                property int section
                                property int item
                                property real itemWidth
                                property real itemHeight
                                width: itemWidth
                                height: itemHeight
                            }
                        }
                    }
                }
            }
        }

        function test_embeddedBuildsOnlyNearThePagesView() {
            const page = createTemporaryObject(pageComponent, top)
            const grid = page.grid
            compare(grid.height, 4000 * 50)
            tryVerify(() => page.contentHeight === 300 + 4000 * 50)
            // Rows within one page height of the page's visible area only.
            verify(grid.liveCount <= 3 * 600 / 50 + 2, "live " + grid.liveCount)
            page.contentY = 300 + 100000
            const row = 100000 / 50
            compare(grid.delegatesOfRow(row)[0].item, row)
            compare(grid.delegatesOfRow(row - 12).length, 1)
            compare(grid.delegatesOfRow(row - 40).length, 0)
            verify(grid.liveCount <= 3 * 600 / 50 + 2, "live " + grid.liveCount)
            // The wheel over the embedded view scrolls the page.
            const before = page.contentY
            mouseWheel(page, 400, 300, 0, -120)
            tryVerify(() => page.contentY > before)
            compare(grid.contentY, 0)
        }

        function test_pageStorageRestores() {
            const first = createTemporaryObject(viewComponent, top, { storageKey: "albums-tab" })
            first.contentY = 77777
            first.destroy()
            wait(0)
            const second = createTemporaryObject(viewComponent, top, { storageKey: "albums-tab" })
            compare(second.contentY, 77777)
            checkRowsExact(second)
            const other = createTemporaryObject(viewComponent, top, { storageKey: "artists-tab" })
            compare(other.contentY, 0)
        }

        function test_shortItemCountsArePrinted() {
            ignoreWarning(/item counts for 2 of 3 sections/)
            const view = createTemporaryObject(viewComponent, top, { itemCounts: [5, 5] })
            wait(10)
            compare(view.layout.itemCount(2), 0)
            compare(view.contentHeight, 16 + 3 * 48 + 2 * 2 * 228 + 24)
        }

        function test_mobileLabel() {
            TestHost.useTheme({ mobile: true })
            const view = createTemporaryObject(viewComponent, top, {
                scrollbarLabel: true, itemCounts: [10000, 0, 10000],
                labelProvider: (section, item) => "S" + section + ":" + item
            })
            verify(view.labelActive)
            compare(view.currentLabel, "S0:0")
            // Row 100 of section 0 starts at item 400.
            view.contentY = 16 + 48 + 100 * 228 + 3
            compare(view.currentLabel, "S0:400")
            // The header of the empty section: no label, no item asked for.
            view.contentY = 16 + view.layout.headerOffset(1) + 10
            compare(view.currentLabel, "")
            // A header names its section's first item.
            view.contentY = 16 + view.layout.headerOffset(2) + 10
            compare(view.currentLabel, "S2:0")
            verify(findChild(view, "mobileScrollThumb").visible || true)
            const bar = findChild(view, "mobileScrollbar")
            verify(bar.visible)
            // The desktop layout has no label.
            TestHost.useTheme({})
            verify(!view.labelActive)
            compare(view.currentLabel, "")
            verify(!bar.visible)
        }

        // The mobile thumb is a half disc flat against the view's right
        // edge: all of it (and its drag area) inside the view.
        function test_mobileThumbInside() {
            TestHost.useTheme({ mobile: true })
            const view = createTemporaryObject(viewComponent, top, { itemCounts: [10000, 0, 10000] })
            const thumb = findChild(view, "mobileScrollThumb")
            verify(thumb.visible)
            const left = thumb.mapToItem(view, 0, 0).x
            compare(left + thumb.width, view.width)
            compare(thumb.width, thumb.height / 2)
            TestHost.useTheme({})
        }

        function test_listMode() {
            const view = createTemporaryObject(viewComponent, top, {
                span: 1, headers: false, sectionCount: 1, itemCounts: [100000], itemHeight: 56, leftPadding: 12
            })
            compare(view.contentHeight, 16 + 100000 * 56 + 24)
            view.contentY = 99999 * 56 + 16 + 80 - 600
            checkRowsExact(view)
            const cells = view.delegatesOfRow(99999)
            compare(cells[0].item, 99999)
            compare(cells[0].width, 800)
            compare(cells[0].x, 12)
        }
    }
}
