import QtQuick
import QtTest
import Sonarell.LibraryScreens
import Sonarell.Layouts
import LibraryScreensTest

// Every scrolling view of the library's tabs scrolls the application's way:
// a quick fling up to the application's top speed, slowed by its
// deceleration, that stops hard at the ends of the content.
Item {
    id: root
    width: 1024
    height: 700

    Component { id: albumsComponent; AlbumsScreen { width: root.width; height: root.height } }
    Component { id: artistsComponent; ArtistsScreen { width: root.width; height: root.height } }
    Component { id: genresComponent; GenresScreen { width: root.width; height: root.height } }
    Component { id: playlistsComponent; PlaylistsScreen { width: root.width; height: root.height } }
    Component { id: tracksComponent; TracksScreen { width: root.width; height: root.height } }

    // The user-scrollable views inside an item, the item itself included.
    function scrollers(item, out) {
        if (item instanceof Flickable && item.interactive)
            out.push(item)
        for (let i = 0; i < item.children.length; ++i)
            scrollers(item.children[i], out)
        return out
    }

    TestCase {
        name: "LibraryScrolling"
        when: windowShown

        function initTestCase() {
            TestHost.useTheme(0)
            TestHost.loadEnglish()
            TestHost.makeLibrary()
            TestHost.initConfiguration()
        }

        function test_tabsScrollTheApplicationsWay_data() {
            return [
                { tag: "albums", component: albumsComponent },
                { tag: "artists", component: artistsComponent },
                { tag: "genres", component: genresComponent },
                { tag: "playlists", component: playlistsComponent },
                { tag: "tracks", component: tracksComponent },
            ]
        }
        function test_tabsScrollTheApplicationsWay(data) {
            const screen = createTemporaryObject(data.component, root)
            verify(screen)
            if (data.tag === "tracks") {
                TestHost.follow(screen.tracks)
                tryVerify(() => screen.table !== null)
            } else {
                tryVerify(() => screen.flickable !== null)
            }
            const views = scrollers(screen, [])
            verify(views.length > 0)
            // The tab's own scrolling view is among those checked.
            if (data.tag !== "tracks")
                verify(views.indexOf(screen.flickable) >= 0)
            for (const view of views) {
                const name = view.objectName || String(view)
                compare(view.flickDeceleration, ScrollPhysics.deceleration, name)
                compare(view.maximumFlickVelocity, ScrollPhysics.maximumFlingVelocity, name)
                compare(view.boundsBehavior, Flickable.StopAtBounds, name)
            }
            compare(ScrollPhysics.deceleration, 1400)
            compare(ScrollPhysics.maximumFlingVelocity, 64000)
        }
    }
}
