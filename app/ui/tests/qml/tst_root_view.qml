import QtQuick
import QtQuick.Controls
import QtTest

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

        function test_unknownLocationShowsNotFound() {
            Router.go("/nowhere")
            compare(root.rootStack.depth, 1)
            compare(root.rootStack.currentItem.objectName, "notFoundPage")
        }
    }
}
