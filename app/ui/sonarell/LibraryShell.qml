import QtQuick

import Sonarell.Ui

// The library frame: its own navigator shows the current tab or search page.
// Each tab's view is made once and kept, so a tab keeps its state between
// visits; a search page is kept per query.
Item {
    id: shell
    objectName: "libraryShell"

    property int duration: 300
    // The component that shows a page (page => Component).
    property var componentFor
    property alias stack: libraryStack

    // key -> the one view of that key
    property var views: ({})

    function viewFor(page) {
        let view = views[page.key]
        if (!view) {
            view = componentFor(page).createObject(shell, { page: page, visible: false })
            views[page.key] = view
        }
        return view
    }

    property alias screen: screen

    MediaLibraryScreen {
        id: screen
        anchors.fill: parent
        // A page that scrolls names its Flickable as `flickable`.
        flickable: libraryStack.currentItem && libraryStack.currentItem.flickable instanceof Flickable
                   ? libraryStack.currentItem.flickable : null

        RouterStack {
            id: libraryStack
            objectName: "libraryStack"
            anchors.fill: parent
            duration: shell.duration
            viewFor: shell.viewFor
            pages: Router.libraryPage ? [Router.libraryPage] : []
        }
    }
}
