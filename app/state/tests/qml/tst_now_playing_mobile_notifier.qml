import QtQuick
import QtTest
import Sonarell.State

Item {
    id: host

    // Every call any view receives, in order: "view.method(argument)".
    property var calls: []

    Component {
        id: barComponent
        Item {
            property string name
            property bool maximized: false
            property bool slidingUpPanelOpened: false
            function maximizeNowPlayingBar() { host.calls.push(name + ".maximize") }
            function minimizeNowPlayingBar() { host.calls.push(name + ".minimize") }
            function closeSlidingUpPanel() { host.calls.push(name + ".close") }
        }
    }
    Component {
        id: screenComponent
        Item {
            function mobileShiftMediaLibraryRefreshButton() { host.calls.push("screen.shift") }
            function mobileUnshiftMediaLibraryRefreshButton() { host.calls.push("screen.unshift") }
        }
    }
    Component {
        id: shellComponent
        Item {
            function mobileShowNowPlayingBar() { host.calls.push("shell.showBar") }
            function mobileHideNowPlayingBar() { host.calls.push("shell.hideBar") }
            function mobileShowBottomNavigationBar() { host.calls.push("shell.showNav") }
            function mobileHideBottomNavigationBar() { host.calls.push("shell.hideNav") }
            function mobileSetBottomNavigationBarVisibility(fraction) { host.calls.push("shell.nav(" + fraction + ")") }
        }
    }

    TestCase {
        name: "NowPlayingMobileNotifier"

        function init() {
            host.calls = []
            NowPlayingMobileNotifier.m3NowPlayingBar = null
            NowPlayingMobileNotifier.m2NowPlayingBar = null
            NowPlayingMobileNotifier.mediaLibraryScreen = null
            NowPlayingMobileNotifier.mediaLibraryShellRoute = null
        }

        function callEverything() {
            const n = NowPlayingMobileNotifier
            n.showNowPlayingBar()
            n.hideNowPlayingBar()
            n.maximizeNowPlayingBar()
            n.minimizeNowPlayingBar()
            n.closeSlidingUpPanel()
            n.showBottomNavigationBar()
            n.hideBottomNavigationBar()
            n.setBottomNavigationBarVisibility(0.25)
        }

        function test_nothingRegisteredDoesNothing() {
            callEverything()
            compare(host.calls.length, 0)
            verify(!NowPlayingMobileNotifier.maximized)
            verify(!NowPlayingMobileNotifier.slidingUpPanelOpened)
        }

        function test_callsReachTheRegisteredViewsInOrder() {
            const m3 = createTemporaryObject(barComponent, host, { name: "m3" })
            const m2 = createTemporaryObject(barComponent, host, { name: "m2" })
            NowPlayingMobileNotifier.m3NowPlayingBar = m3
            NowPlayingMobileNotifier.m2NowPlayingBar = m2
            NowPlayingMobileNotifier.mediaLibraryScreen = createTemporaryObject(screenComponent, host)
            NowPlayingMobileNotifier.mediaLibraryShellRoute = createTemporaryObject(shellComponent, host)
            callEverything()
            compare(host.calls, [
                "shell.showBar", "screen.shift", "shell.hideBar", "screen.unshift",
                "m3.maximize", "m2.maximize", "m3.minimize", "m2.minimize", "m3.close", "m2.close",
                "shell.showNav", "shell.hideNav", "shell.nav(0.25)"
            ])
            host.calls = []
            NowPlayingMobileNotifier.setBottomNavigationBarVisibility(7)
            compare(host.calls, ["shell.nav(1)"])
        }

        function test_maximized_data() {
            return [
                { tag: "only m2, maximized", m3: null, m2: true, maximized: true },
                { tag: "only m2, not maximized", m3: null, m2: false, maximized: false },
                { tag: "m3 maximized wins", m3: true, m2: false, maximized: true },
                { tag: "m3 not maximized asks m2", m3: false, m2: true, maximized: true },
                { tag: "neither", m3: false, m2: false, maximized: false },
            ]
        }
        function test_maximized(data) {
            if (data.m3 !== null)
                NowPlayingMobileNotifier.m3NowPlayingBar = createTemporaryObject(barComponent, host, { maximized: data.m3, slidingUpPanelOpened: data.m3 })
            NowPlayingMobileNotifier.m2NowPlayingBar = createTemporaryObject(barComponent, host, { maximized: data.m2, slidingUpPanelOpened: data.m2 })
            compare(NowPlayingMobileNotifier.maximized, data.maximized)
            compare(NowPlayingMobileNotifier.slidingUpPanelOpened, data.maximized)
        }

        // A view that dies leaves its slot: calls skip it, nothing dangles.
        function test_destroyedViewIsSkipped() {
            const m3 = createTemporaryObject(barComponent, host, { name: "m3", maximized: true })
            const m2 = createTemporaryObject(barComponent, host, { name: "m2" })
            const shell = createTemporaryObject(shellComponent, host)
            NowPlayingMobileNotifier.m3NowPlayingBar = m3
            NowPlayingMobileNotifier.m2NowPlayingBar = m2
            NowPlayingMobileNotifier.mediaLibraryShellRoute = shell
            verify(NowPlayingMobileNotifier.maximized)
            m3.destroy()
            shell.destroy()
            wait(0)
            compare(NowPlayingMobileNotifier.m3NowPlayingBar, null)
            compare(NowPlayingMobileNotifier.mediaLibraryShellRoute, null)
            verify(!NowPlayingMobileNotifier.maximized)
            callEverything()
            compare(host.calls, ["m2.maximize", "m2.minimize", "m2.close"])
        }

        // A back request: an open queue panel closes first, then a grown
        // bar shrinks; otherwise the request goes on to the router.
        function test_back_data() {
            return [
                { tag: "panel open", maximized: true, opened: true, handled: true, calls: ["m2.close"] },
                { tag: "grown", maximized: true, opened: false, handled: true, calls: ["m2.minimize"] },
                { tag: "collapsed", maximized: false, opened: false, handled: false, calls: [] },
            ]
        }
        function test_back(data) {
            NowPlayingMobileNotifier.m2NowPlayingBar = createTemporaryObject(barComponent, host,
                { name: "m2", maximized: data.maximized, slidingUpPanelOpened: data.opened })
            compare(NowPlayingMobileNotifier.back(), data.handled)
            compare(host.calls, data.calls)
        }
        function test_backWithoutBars() {
            verify(!NowPlayingMobileNotifier.back())
            compare(host.calls.length, 0)
        }

        // A newer view of the same kind replaces the older one.
        function test_newerViewReplaces() {
            NowPlayingMobileNotifier.m2NowPlayingBar = createTemporaryObject(barComponent, host, { name: "old" })
            NowPlayingMobileNotifier.m2NowPlayingBar = createTemporaryObject(barComponent, host, { name: "new" })
            NowPlayingMobileNotifier.closeSlidingUpPanel()
            compare(host.calls, ["new.close"])
        }
    }
}
