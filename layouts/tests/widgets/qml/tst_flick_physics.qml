import QtQuick
import QtTest
import Sonarell.Layouts
import WidgetsTest

Item {
    id: top
    width: 400
    height: 300

    Component {
        id: listComponent
        DefaultListView {
            id: list
            width: 400
            height: 300
            model: 4000
            property int clicks: 0
            property bool dragged: false
            onDragStarted: dragged = true
            delegate: Rectangle {
                width: 400
                height: 40
                color: index % 2 ? "white" : "lightgray"
                MouseArea {
                    anchors.fill: parent
                    onClicked: list.clicks += 1
                }
            }
        }
    }

    TestCase {
        name: "FlickPhysics"
        when: windowShown

        function init() {
            TestHost.useTheme({})
        }

        // An upward drag of `steps` moves of `step` px, one every `interval` ms,
        // released at once.
        function dragUp(view, step, steps, interval) {
            const x = 200
            let y = 280
            mousePress(view, x, y)
            for (let i = 0; i < steps; ++i) {
                y -= step
                mouseMove(view, x, y, interval)
            }
            mouseRelease(view, x, y, Qt.LeftButton, Qt.NoModifier, 5)
        }

        // The speed a fling started with, from the distance it travelled at
        // the constant deceleration.
        function flingSpeed(distance) {
            return Math.sqrt(2 * ScrollPhysics.deceleration * Math.abs(distance))
        }

        function carriedMomentum(velocity) {
            return Math.min(0.000816 * Math.pow(Math.abs(velocity), 1.967), 40000)
        }

        function test_minimumFlingSpeed_data() {
            return [
                { tag: "80 px/s", step: 4, interval: 50, flings: false },
                { tag: "150 px/s", step: 6, interval: 40, flings: true },
            ]
        }

        function test_minimumFlingSpeed(data) {
            const list = createTemporaryObject(listComponent, top)
            verify(waitForRendering(list))
            dragUp(list, data.step, 10, data.interval)
            const released = list.contentY
            verify(released > 0)
            compare(list.flicking, data.flings)
            tryCompare(list, "moving", false)
            if (data.flings)
                verify(list.contentY > released)
            else
                compare(list.contentY, released)
        }

        function test_secondFlingCarriesMomentum() {
            const list = createTemporaryObject(listComponent, top)
            verify(waitForRendering(list))

            // A fling from rest.
            dragUp(list, 20, 8, 10)
            verify(list.flicking)
            let start = list.contentY
            tryCompare(list, "flicking", false, 20000)
            const alone = flingSpeed(list.contentY - start)
            verify(alone > 1000, "fling from rest: " + alone)

            // The same drag while a second such fling runs.
            dragUp(list, 20, 8, 10)
            start = list.contentY
            tryVerify(() => list.contentY > start + 100)
            verify(list.flicking)
            const running = list.verticalVelocity
            verify(running > 500, "running velocity: " + running)
            dragUp(list, 20, 8, 10)
            verify(list.flicking)
            start = list.contentY
            tryCompare(list, "flicking", false, 20000)
            const carried = flingSpeed(list.contentY - start)
            const expected = alone + carriedMomentum(running)
            verify(Math.abs(carried - expected) < 0.01 * expected,
                   "second fling " + carried + " px/s, expected " + expected + " (running " + running + ")")
        }

        function test_dragThreshold_data() {
            return [
                { tag: "2 px then 3 px", distance: 2, drags: false },
                { tag: "4 px then 5 px", distance: 4, drags: true },
            ]
        }

        function test_dragThreshold(data) {
            const list = createTemporaryObject(listComponent, top)
            verify(waitForRendering(list))
            mousePress(list, 200, 150)
            mouseMove(list, 200, 150 - data.distance, 20)
            mouseMove(list, 200, 150 - data.distance - 1, 20)
            mouseRelease(list, 200, 150 - data.distance - 1, Qt.LeftButton, Qt.NoModifier, 300)
            tryCompare(list, "moving", false)
            compare(list.dragged, data.drags)
            // A press that did not become a drag clicks the row under it.
            compare(list.clicks, data.drags ? 0 : 1)
        }
    }
}
