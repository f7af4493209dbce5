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
            // A root page covers the whole window.
            verify(Router.push("/settings"))
            compare(root.rootStack.depth, 2)
            compare(root.rootStack.currentItem.title, "Settings")
            Router.pop()
            Router.pop()
            compare(root.homeShell.stack.depth, 1)
            compare(root.rootStack.depth, 1)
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
