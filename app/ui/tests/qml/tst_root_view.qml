import QtQuick
import QtQuick.Controls
import QtTest

import Sonarell.Layouts
import Sonarell.Ui

Item {
    id: scene
    width: 1024
    height: 600

    Component {
        id: rootComponent
        Sonarell { anchors.fill: parent }
    }

    Component {
        id: extraComponent
        SearchItemsPathExtra {}
    }

    // An item whose tooltip is asked for, as a hover that stays would.
    Component {
        id: tipComponent
        Item {
            width: 40
            height: 40
        }
    }

    // The toolkit's back controls pop, as the application wires them.
    Connections {
        target: Layouts
        function onPopRequested() { Router.pop() }
    }

    TestCase {
        id: test
        name: "RootView"
        when: windowShown

        property var root: null

        function init() {
            Router.go("/media-library/albums")
            root = createTemporaryObject(rootComponent, scene, { mediumDuration: 0 })
            verify(root)
        }

        function libraryStack() { return root.homeShell.libraryShell.stack }

        function test_detailsStayInTheHomeShell() {
            compare(root.rootStack.depth, 1)
            compare(root.rootStack.currentItem, root.homeShell)
            verify(Router.push("/media-library/search-items", extraComponent.createObject(null)))
            // The detail page goes on the home navigator, inside the frame.
            compare(root.homeShell.stack.depth, 2)
            compare(root.rootStack.depth, 1)
            compare(root.rootStack.currentItem, root.homeShell)
            compare(root.homeShell.stack.currentItem.objectName, "placeholderPage")
            compare(root.homeShell.stack.currentItem.title, "Search results")
            Router.pop()
            compare(root.homeShell.stack.depth, 1)
        }

        // A root page covers the whole window: the now-playing bar, docked
        // under the library's pages, is not shown over or under it.
        function test_rootPagesCoverTheWindow_data() {
            return [{ tag: "settings", location: "/settings", title: "Settings" },
                    { tag: "about", location: "/about", title: "About" },
                    { tag: "now-playing", location: "/now-playing", title: "Now playing" }]
        }
        function test_rootPagesCoverTheWindow(data) {
            const bar = root.homeShell.nowPlayingBar
            verify(bar.height > 0)
            tryVerify(() => bar.visible)
            // Under the library the bar is at the window's bottom edge.
            const barTop = bar.mapToItem(root, 0, 0)
            compare(barTop.y + bar.height, root.height)
            compare(root.homeShell.stack.height, root.height - bar.height)

            verify(Router.push(data.location))
            compare(root.rootStack.depth, 2)
            const page = root.rootStack.currentItem
            compare(page.title, data.title)
            const corner = page.mapToItem(root, 0, 0)
            compare(corner.x, 0)
            compare(corner.y, 0)
            compare(page.width, root.width)
            compare(page.height, root.height)
            tryVerify(() => !bar.visible)
            Router.pop()
            compare(root.rootStack.depth, 1)
            tryVerify(() => bar.visible)
        }

        function test_tabIdentityKept() {
            const albums = libraryStack().currentItem
            verify(albums)
            compare(albums.title, "Albums")
            Router.go("/media-library/tracks")
            const tracks = libraryStack().currentItem
            verify(tracks !== albums)
            compare(tracks.title, "Tracks")
            Router.go("/media-library/albums")
            compare(libraryStack().currentItem, albums)
            Router.go("/media-library/tracks")
            compare(libraryStack().currentItem, tracks)
            compare(libraryStack().depth, 1)
        }

        // Every view in the library frame showing a page of that title.
        function searchViews() {
            const found = []
            const walk = item => {
                if (item.objectName === "placeholderPage" && item.title === "Search")
                    found.push(item)
                for (let i = 0; i < item.children.length; ++i)
                    walk(item.children[i])
            }
            walk(root.homeShell.libraryShell)
            return found
        }

        // A search page lives while its route does: after many searches and
        // a return to a tab, none is left.
        function test_searchPagesLiveWithTheirRoutes() {
            for (let i = 0; i < 20; ++i)
                verify(Router.push("/media-library/search?query=q" + i))
            compare(libraryStack().currentItem.page.query.query, "q19")
            Router.go("/media-library/albums")
            tryCompare(libraryStack(), "busy", false)
            tryVerify(() => searchViews().length === 0, 5000, searchViews().length + " search views alive")
        }

        // The same search again builds its view again (it reads the library
        // anew); the view shows the route of this visit.
        function test_repeatedSearchRebuildsItsView() {
            verify(Router.push("/media-library/search?query=Zeta"))
            const first = libraryStack().currentItem
            compare(first.page, Router.libraryPage)
            verify(Router.push("/media-library/search?query=Zeta"))
            const second = libraryStack().currentItem
            verify(second !== first)
            compare(second.page, Router.libraryPage)
            compare(second.page.query.query, "Zeta")
        }

        // A kept tab view is handed the page of each visit, never a page
        // whose route has gone.
        function test_keptTabFollowsItsRoute() {
            const albums = libraryStack().currentItem
            Router.go("/media-library/tracks")
            Router.go("/media-library/albums")
            compare(libraryStack().currentItem, albums)
            compare(albums.page, Router.libraryPage)
            compare(albums.page.location, "/media-library/albums")
        }

        function test_zeroDurationSwitchesAtOnce() {
            Router.go("/media-library/artists")
            // No transition runs: the new tab is current and fully shown now.
            verify(!libraryStack().busy)
            compare(libraryStack().currentItem.title, "Artists")
            compare(libraryStack().currentItem.opacity, 1)
        }

        function test_nonZeroDurationAnimates() {
            root.mediumDuration = 300
            Router.go("/media-library/genres")
            verify(libraryStack().busy)
            tryVerify(() => !libraryStack().busy, 2000)
            compare(libraryStack().currentItem.title, "Genres")
        }

        // A page pushed over the library, over the whole window or inside
        // the library frame, is no dead end: it has a back control, and
        // Escape pops it.
        function test_pushedPagesHaveAWayBack_data() {
            return [
                { tag: "root page, back control", location: "/settings", root: true, escape: false },
                { tag: "root page, Escape", location: "/settings", root: true, escape: true },
                { tag: "detail page, back control", location: "/media-library/search-items", root: false, escape: false },
                { tag: "detail page, Escape", location: "/media-library/search-items", root: false, escape: true },
            ]
        }
        function test_pushedPagesHaveAWayBack(data) {
            verify(Router.push(data.location, data.root ? null : extraComponent.createObject(null)))
            const page = (data.root ? root.rootStack : root.homeShell.stack).currentItem
            compare(page.objectName, "placeholderPage")
            const back = findChild(page, "backButton")
            verify(back)
            verify(back.visible)
            if (data.escape)
                keyClick(Qt.Key_Escape)
            else
                mouseClick(back)
            compare(Router.location, "/media-library/albums")
            compare(root.rootStack.currentItem, root.homeShell)
            compare(root.homeShell.stack.depth, 1)
            // Nothing left to leave: Escape changes nothing.
            keyClick(Qt.Key_Escape)
            compare(Router.location, "/media-library/albums")
        }

        // A tooltip of the page that was shown does not stay over the next
        // page.
        function test_tooltipClosesWhenThePageChanges_data() {
            return [
                { tag: "push", location: "/settings", push: true },
                { tag: "tab", location: "/media-library/tracks", push: false },
            ]
        }
        function test_tooltipClosesWhenThePageChanges(data) {
            const holder = createTemporaryObject(tipComponent, libraryStack().currentItem)
            holder.ToolTip.show("Play")
            const tip = holder.ToolTip.toolTip
            tryCompare(tip, "visible", true)
            compare(tip.text, "Play")
            if (data.push)
                verify(Router.push(data.location))
            else
                verify(Router.go(data.location))
            tryCompare(tip, "visible", false)
        }

        // A tab that is not built yet is not a pushed page: no bar.
        function test_tabPlaceholderHasNoBackBar() {
            Router.go("/media-library/artists")
            const page = libraryStack().currentItem
            compare(page.objectName, "placeholderPage")
            verify(!findChild(page, "placeholderBar").visible)
        }

        function test_unknownLocationShowsNotFound() {
            Router.go("/nowhere")
            compare(root.rootStack.depth, 1)
            compare(root.rootStack.currentItem.objectName, "notFoundPage")
        }
    }
}
