import QtQuick
import QtTest
import Sonarell.Layouts
import WidgetsTest

Item {
    id: top
    width: 400
    height: 300

    Component {
        id: storeComponent
        ScrollPositionStore {}
    }

    Component {
        id: flickableComponent
        Flickable {
            id: flick
            width: 400
            height: 300
            contentHeight: 5000
            property alias wheel: handler
            SmoothWheel { id: handler; flickable: flick }
        }
    }

    Component {
        id: sliverComponent
        SliverContentScreen {
            width: 400
            height: 300
            title: "Albums"
            Rectangle { width: 400; height: 4000; color: "lightgray" }
        }
    }

    TestCase {
        name: "ScrollHelpers"
        when: windowShown

        function init() {
            TestHost.useTheme({})
        }

        function test_firstOffsetWins() {
            const store = createTemporaryObject(storeComponent, top)
            compare(store.position("desktop-now-playing-playlist", 480), 480)
            compare(store.position("desktop-now-playing-playlist", 96), 480)
            compare(store.position("search-screen"), 0)
            compare(store.count, 2)
            store.save("search-screen", 300)
            compare(store.position("search-screen", 10), 300)
            compare(store.position("bad", NaN), 0)
            store.clear()
            compare(store.count, 0)
        }

        function test_wheelGlides() {
            TestHost.useTheme({ medium: 300 })
            const f = createTemporaryObject(flickableComponent, top)
            verify(f.wheel.smooth)
            mouseWheel(f, 200, 150, 0, -120)
            verify(f.wheel.animating)
            compare(f.wheel.destination, 100)
            // A second notch while gliding adds to the destination.
            mouseWheel(f, 200, 150, 0, -120)
            compare(f.wheel.destination, 200)
            tryCompare(f, "contentY", 200, 2000)
            // Never beyond the content.
            mouseWheel(f, 200, 150, 0, 120 * 10)
            tryCompare(f, "contentY", 0, 2000)
        }

        function test_wheelJumpsWithoutAnimations() {
            TestHost.useTheme({ medium: 0 })
            const f = createTemporaryObject(flickableComponent, top)
            verify(!f.wheel.smooth)
            mouseWheel(f, 200, 150, 0, -240)
            verify(!f.wheel.animating)
            compare(f.contentY, 200)
            mouseWheel(f, 200, 150, 0, -120 * 100)
            compare(f.contentY, 5000 - 300)
        }

        function test_sliverScreenScrollsSmoothlyAndKeepsItsPlace() {
            TestHost.useTheme({ medium: 300 })
            const page = createTemporaryObject(sliverComponent, top)
            const flick = page.flickable
            tryVerify(() => flick.contentHeight > 4000)
            mouseWheel(flick, 200, 150, 0, -120)
            verify(page.smoothWheel.animating)
            tryCompare(flick, "contentY", 100, 2000)
            compare(page.scrollPositions.position("sliver-content-screen"), 100)
        }

        function test_sliverScreenRestoresFromPageStorage() {
            TestHost.useTheme({ medium: 0 })
            const first = createTemporaryObject(sliverComponent, top, { storageKey: "genres-page" })
            tryVerify(() => first.flickable.contentHeight > 4000)
            mouseWheel(first.flickable, 200, 150, 0, -360)
            compare(first.flickable.contentY, 300)
            first.destroy()
            wait(0)
            const second = createTemporaryObject(sliverComponent, top, { storageKey: "genres-page" })
            tryCompare(second.flickable, "contentY", 300)
        }
    }
}
