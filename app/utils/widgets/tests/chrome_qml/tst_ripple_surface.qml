import QtQuick
import QtTest
import Sonarell.Utils
import ChromeTest

Item {
    id: root
    width: 400
    height: 300

    Component {
        id: surface
        RippleSurface { width: 200; height: 100; color: "red" }
    }

    TestCase {
        name: "RippleSurface"
        when: windowShown

        function test_secondChangeReplacesTheRipple() {
            ChromeHost.useTheme(2, 300, 150)
            const view = createTemporaryObject(surface, root)
            compare(view.backgroundColor, Qt.color("red"))
            view.color = "green"
            verify(view.rippling)
            compare(view.backgroundColor, Qt.color("red"))
            view.color = "blue"
            // The second colour underneath at once, a ripple of it above.
            verify(view.rippling)
            compare(view.backgroundColor, Qt.color("blue"))
            tryCompare(view, "rippling", false, 2000)
            compare(view.backgroundColor, Qt.color("blue"))
        }

        function test_sameColourChangesNothing() {
            ChromeHost.useTheme(2, 300, 150)
            const view = createTemporaryObject(surface, root)
            view.color = "red"
            verify(!view.rippling)
        }

        function test_zeroDurationIsImmediate() {
            ChromeHost.useTheme(-1)
            const view = createTemporaryObject(surface, root)
            view.color = "green"
            verify(!view.rippling)
            compare(view.backgroundColor, Qt.color("green"))
        }
    }
}
