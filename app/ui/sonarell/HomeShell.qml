import QtQuick

import Sonarell.NowPlaying
import Sonarell.Ui
import Sonarell.Utils

// The frame around every library location: its navigator holds the library
// frame with the tabs, and the detail pages pushed over it; the now-playing
// bar is docked under them.
Item {
    id: shell
    objectName: "homeShell"

    property int duration: 300
    // The component that shows a page (page => Component).
    property var componentFor
    property alias stack: homeStack
    property alias libraryShell: library
    property alias selectionToolbar: selectionToolbar
    // The height of the now-playing bar docked under the routed pages.
    readonly property real nowPlayingBarHeight: nowPlayingBar.dockHeight
    property alias nowPlayingBar: nowPlayingBar

    LibraryShell {
        id: library
        visible: false
        duration: shell.duration
        componentFor: shell.componentFor
    }

    RouterStack {
        id: homeStack
        objectName: "homeStack"
        anchors.fill: parent
        anchors.bottomMargin: nowPlayingBar.dockHeight
        duration: shell.duration
        viewFor: page => page.key === "library-shell" ? library : shell.componentFor(page)
        pages: Router.homePages
    }

    SelectionToolbar {
        id: selectionToolbar
        x: 16
        anchors.bottom: parent.bottom
        anchors.bottomMargin: nowPlayingBar.dockHeight + 16
    }

    // On the mobile layout the bar covers the frame: it grows over it.
    NowPlayingBar {
        id: nowPlayingBar
        anchors.bottom: parent.bottom
        width: parent.width
        height: mobile ? parent.height : implicitHeight
    }
}
