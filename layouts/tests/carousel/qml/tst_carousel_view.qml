import QtQuick
import QtTest
import Sonarell.Layouts

Item {
    id: top
    width: 412
    height: 300

    Component {
        id: carouselComponent
        CarouselView {
            width: 412
            height: 200
            paddingLeft: 4
            paddingRight: 4
            itemBuilder: Component {
                Rectangle {
                    objectName: "content" + index
                    color: index % 2 ? "#204060" : "#602040"
                }
            }
        }
    }

    SignalSpy {
        id: tapSpy
        signalName: "tapped"
    }

    TestCase {
        name: "CarouselView"
        when: windowShown

        function make(count, initial) {
            const view = createTemporaryObject(carouselComponent, top, { itemCount: count, initialItem: initial || 0 })
            verify(view)
            return view
        }

        function unit(view) { return view.width / 9 }

        function isMultiple(value, step) {
            const k = Math.round(value / step)
            return Math.abs(value - k * step) < 0.01
        }

        function test_initialItemLeads() {
            const view = make(50, 7)
            fuzzyCompare(view.flickable.contentX, 7 * unit(view), 0.001)
            compare(view.currentItem, 7)
        }

        // A drag released without a fling, and a fling, both come to rest on
        // an item; a fling moves one item at most.
        function test_dragEndsOnAnItem() {
            const view = make(100, 10)
            const start = view.flickable.contentX
            mouseDrag(view, 300, 100, -70, 0, Qt.LeftButton, Qt.NoModifier, 50)
            tryCompare(view, "moving", false, 5000)
            verify(isMultiple(view.flickable.contentX, unit(view)), String(view.flickable.contentX))

            const before = view.flickable.contentX
            mousePress(view, 300, 100)
            for (let i = 1; i <= 6; ++i)
                mouseMove(view, 300 - i * 40, 100, 5)
            mouseRelease(view, 300 - 240, 100, Qt.LeftButton, Qt.NoModifier, 5)
            tryCompare(view, "moving", false, 5000)
            verify(isMultiple(view.flickable.contentX, unit(view)), String(view.flickable.contentX))
            verify(view.flickable.contentX - before <= 240 + unit(view) + 0.01)
            verify(view.flickable.contentX > start)
        }

        // 100,000 items: swiping never makes a view beyond the pool.
        function test_poolIsFixed() {
            const view = make(100000, 50000)
            const made = view.createdViews
            verify(made <= view.poolSize)
            for (let swipe = 0; swipe < 20; ++swipe) {
                const dx = swipe % 3 === 2 ? 120 : -120
                mouseDrag(view, 206, 100, dx, 0, Qt.LeftButton, Qt.NoModifier, 10)
                tryCompare(view, "moving", false, 5000)
            }
            compare(view.createdViews, made)
            verify(Math.abs(view.currentItem - 50000) <= 20)
        }

        function test_jumpsAreClamped() {
            const view = make(10, 3)
            view.jumpToItem(-3)
            compare(view.flickable.contentX, 0)
            view.jumpToItem(15)
            fuzzyCompare(view.flickable.contentX, 9 * unit(view), 0.001)
            compare(view.currentItem, 9)
            const empty = make(0, 0)
            empty.jumpToItem(4)
            empty.animateToItem(4, 300)
            compare(empty.flickable.contentX, 0)
        }

        function test_animateToItem() {
            const view = make(10, 1)
            view.animateToItem(4, 100)
            verify(view.moving)
            tryCompare(view, "moving", false, 5000)
            fuzzyCompare(view.flickable.contentX, 4 * unit(view), 0.001)
        }

        // A resize keeps the item in the lead; a width of 0 keeps it until
        // the view has a width again, and lays out nothing meanwhile. (The
        // Flickable keeps its position on whole pixels after a resize.)
        function test_resizeKeepsTheItem() {
            const view = make(20, 3)
            view.width = 206
            tryVerify(() => Math.abs(view.flickable.contentX - 3 * unit(view)) <= 0.5, 2000,
                      String(view.flickable.contentX))
            view.width = 0
            compare(view.layout.items.length, 0)
            view.width = 900
            tryVerify(() => Math.abs(view.flickable.contentX - 300) <= 0.5, 2000, String(view.flickable.contentX))
            verify(Math.abs(view.currentItem - 3) < 0.01)
        }

        // The item at each slot fills its extent minus the padding; none is
        // narrower than 0 at the edges.
        function test_itemsInView() {
            const view = make(20, 5)
            const items = view.layout.items
            compare(items.length, 3)
            compare(items[1].index, 5)
            fuzzyCompare(items[1].extent, 7 * unit(view), 0.001)
            view.flickable.contentX = 5 * unit(view) + unit(view) / 2
            for (const placement of view.layout.items)
                verify(placement.extent >= 0)
        }

        function test_tapReportsTheItem() {
            const view = make(20, 5)
            tapSpy.target = view
            tapSpy.clear()
            // The item after the lead sits in the last ninth.
            mouseClick(view, view.width - unit(view) / 2, 100)
            compare(tapSpy.count, 1)
            compare(tapSpy.signalArguments[0][0], 6)
            mouseClick(view, view.width / 2, 100)
            compare(tapSpy.count, 2)
            compare(tapSpy.signalArguments[1][0], 5)
        }
    }
}
