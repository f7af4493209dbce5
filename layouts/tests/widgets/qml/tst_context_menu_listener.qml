import QtQuick
import QtTest
import Sonarell.Layouts
import WidgetsTest

Item {
    id: top
    width: 640
    height: 480

    Component {
        id: tileComponent
        Rectangle {
            id: tile
            x: 100
            y: 50
            width: 200
            height: 100
            property var reports: []
            property int primaryTaps: 0
            TapHandler {
                onTapped: tile.primaryTaps++
            }
            ContextMenuListener {
                onSecondaryPressed: (position) => tile.reports.push(position)
            }
        }
    }

    TestCase {
        name: "ContextMenuListener"
        when: windowShown

        function test_secondaryClickReportsOnRelease() {
            const tile = createTemporaryObject(tileComponent, top)
            mousePress(tile, 10, 20, Qt.RightButton)
            compare(tile.reports.length, 0)
            mouseRelease(tile, 10, 20, Qt.RightButton)
            compare(tile.reports.length, 1)
            const p = tile.reports[0]
            compare(p.left, 110)
            compare(p.top, 70)
            // The window's own size, not the distances to its edges.
            compare(p.right, tile.Window.window.width)
            compare(p.bottom, tile.Window.window.height)
        }

        function test_primaryClickNeverReportsAndStillTaps() {
            const tile = createTemporaryObject(tileComponent, top)
            mouseClick(tile, 10, 20, Qt.LeftButton)
            compare(tile.reports.length, 0)
            compare(tile.primaryTaps, 1)
        }

        function test_twoButtonsDoNotCount() {
            const tile = createTemporaryObject(tileComponent, top)
            TestHost.mouse(tile, 0, 10, 20, Qt.LeftButton, Qt.LeftButton)
            TestHost.mouse(tile, 0, 10, 20, Qt.RightButton, Qt.LeftButton | Qt.RightButton)
            TestHost.mouse(tile, 1, 10, 20, Qt.RightButton, Qt.LeftButton)
            TestHost.mouse(tile, 1, 10, 20, Qt.LeftButton, Qt.NoButton)
            compare(tile.reports.length, 0)
            // The same events with the secondary button alone do count.
            TestHost.mouse(tile, 0, 10, 20, Qt.RightButton, Qt.RightButton)
            TestHost.mouse(tile, 1, 10, 20, Qt.RightButton, Qt.NoButton)
            compare(tile.reports.length, 1)
        }

        function test_releaseAfterMovingReportsTheReleasePosition() {
            const tile = createTemporaryObject(tileComponent, top)
            mousePress(tile, 10, 20, Qt.RightButton)
            mouseMove(tile, 60, 70, -1, Qt.RightButton)
            mouseRelease(tile, 60, 70, Qt.RightButton)
            compare(tile.reports.length, 1)
            compare(tile.reports[0].left, 160)
            compare(tile.reports[0].top, 120)
        }

        function test_touchNeverCounts() {
            const tile = createTemporaryObject(tileComponent, top)
            const touch = touchEvent(tile)
            touch.press(0, tile, 10, 20).commit()
            touch.release(0, tile, 10, 20).commit()
            compare(tile.reports.length, 0)
        }
    }
}
