import QtQuick

import Sonarell.Ui

// The frame around every library location: its navigator holds the library
// frame with the tabs, and the detail pages pushed over it.
Item {
    id: shell
    objectName: "homeShell"

    property int duration: 300
    // The component that shows a page (page => Component).
    property var componentFor
    property alias stack: homeStack
    property alias libraryShell: library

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
        duration: shell.duration
        viewFor: page => page.key === "library-shell" ? library : shell.componentFor(page)
        pages: Router.homePages
    }
}
