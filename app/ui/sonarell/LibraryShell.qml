import QtQuick

import Sonarell.Ui

// The library frame: its own navigator shows the current tab or search page.
// Each tab's view is made once and kept, so a tab keeps its state between
// visits, and is handed the page of each visit; a search page is built for
// its visit and goes with it, so a repeated search reads the library again.
Item {
    id: shell
    objectName: "libraryShell"

    property int duration: 300
    // The component that shows a page (page => Component).
    property var componentFor
    property alias stack: libraryStack

    // tab key -> the one view of that tab
    property var views: ({})

    function kept(page) {
        return page.path !== "/media-library/search"
    }

    function viewFor(page) {
        if (!kept(page))
            return componentFor(page)
        let view = views[page.key]
        if (!view) {
            view = componentFor(page).createObject(shell, { page: page, visible: false })
            views[page.key] = view
        } else if (view.page !== page) {
            view.page = page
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
        // Mobile: the search bar's view shows the search screen.
        searchScreen: shell.componentFor ? shell.componentFor({ view: "SearchScreen" }) : null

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
