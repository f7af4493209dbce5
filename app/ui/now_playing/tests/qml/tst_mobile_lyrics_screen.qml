import QtQuick
import QtTest

import NowPlayingTest
import Sonarell.Layouts
import Sonarell.NowPlaying
import Sonarell.State
import Sonarell.Ui

// The mobile full-screen lyrics in a phone-sized window: dark whatever the
// theme mode, and left by Escape, the mouse's back button or its close
// button (a Linux desktop has no system back).
Item {
    id: window
    width: 412
    height: 915

    Component {
        id: screenComponent
        NowPlayingLyricsScreen {
            anchors.fill: parent
        }
    }

    TestCase {
        name: "MobileNowPlayingLyricsScreen"
        when: windowShown

        function init() {
            TestHost.useTheme(2, 2)
            TestHost.useDarkTheme(2, 2)
            Router.go("/media-library/albums")
            verify(Router.push("/now-playing-lyrics"))
            compare(Router.location, "/now-playing-lyrics")
        }
        function cleanup() {
            TestHost.useDarkTheme(-1, 0)
            TestHost.useTheme(0, 2)
            Router.go("/media-library/albums")
        }

        function makeScreen() {
            const dispatcher = createTemporaryObject(screenComponent, window)
            verify(dispatcher)
            verify(dispatcher.screen)
            return dispatcher.screen
        }

        function test_darkUnderALightTheme() {
            verify(!Layouts.theme.dark)
            const screen = makeScreen()
            verify(screen.theme.dark)
            verify(screen.lyrics.theme.dark)
            compare(screen.lyrics.mobile, true)
            compare(screen.lyrics.view.alignment, LyricsLayout.Center)
            compare(screen.lyrics.view.referenceWidth, 412)
            compare(screen.lyrics.view.referenceHeight, 915)
        }

        function test_escapeLeaves() {
            const screen = makeScreen()
            screen.forceActiveFocus()
            keyClick(Qt.Key_Escape)
            compare(Router.location, "/media-library/albums")
        }

        function test_closeButtonLeaves() {
            const screen = makeScreen()
            verify(screen.closeButton.visible)
            mouseClick(screen.closeButton)
            compare(Router.location, "/media-library/albums")
        }

        function test_mouseBackLeaves() {
            const screen = makeScreen()
            mouseClick(screen, screen.width / 2, screen.height / 2, Qt.BackButton)
            compare(Router.location, "/media-library/albums")
        }

        // On the desktop layout the route shows no lyrics screen.
        function test_desktopHasNone() {
            TestHost.useTheme(0, 2)
            const dispatcher = createTemporaryObject(screenComponent, window)
            compare(dispatcher.screen, null)
        }
    }
}
