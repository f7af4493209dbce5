import QtQuick
import QtTest
import Sonarell.Utils
import ChromeTest

Item {
    id: root
    width: 400
    height: 300

    property int pops: 0
    property bool accept: true

    Component {
        id: panel
        SlideOnEnter {
            pop: function() { root.pops++; return root.accept }
            Rectangle {
                objectName: "card"
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                width: 150
                height: 100
                color: "steelblue"
                MouseArea { anchors.fill: parent }
            }
        }
    }

    TestCase {
        name: "SlideOnEnter"
        when: windowShown

        function init() {
            ChromeHost.useTheme(2, 0, 0)
            root.pops = 0
            root.accept = true
        }

        function test_entersAtOnceWithZeroDuration() {
            const view = createTemporaryObject(panel, root)
            compare(view.offset, 1)
            tryCompare(view, "offset", 0)
        }

        function test_taps_data() {
            return [
                { tag: "inside", x: 350, y: 250, accept: true, pops: 0, offset: 0 },
                { tag: "outside", x: 50, y: 50, accept: true, pops: 1, offset: 1 },
                { tag: "outside, pop refused", x: 50, y: 50, accept: false, pops: 1, offset: 0 },
            ]
        }
        function test_taps(data) {
            const view = createTemporaryObject(panel, root)
            tryCompare(view, "offset", 0)
            root.accept = data.accept
            mouseClick(root, data.x, data.y)
            compare(root.pops, data.pops)
            compare(view.offset, data.offset)
            // A second tap outside: a refused pop may be asked again; after
            // an accepted one nothing more is popped.
            mouseClick(root, 50, 50)
            compare(root.pops, data.tag === "inside" ? 1 : data.accept ? 1 : 2)
            if (data.accept && data.tag !== "inside")
                verify(!view.tapLayer.enabled)
        }

        function test_slidesOverTheMediumDuration() {
            ChromeHost.useTheme(2, 200)
            const view = createTemporaryObject(panel, root)
            tryVerify(() => view.offset > 0 && view.offset < 1, 1000)
            tryCompare(view, "offset", 0, 1000)
        }
    }
}
