import QtQuick
import QtTest
import Sonarell.LibraryScreens
import Sonarell.Layouts
import Sonarell.Ui
import LibraryScreensTest

Item {
    id: root
    width: 1024
    height: 2400

    Component {
        id: searchComponent
        SearchScreen { width: root.width; height: root.height }
    }
    Component {
        id: itemsComponent
        SearchItemsScreen { width: root.width; height: root.height }
    }

    function findAll(item, name, out) {
        if (item.objectName === name)
            out.push(item)
        for (let i = 0; i < item.children.length; ++i)
            findAll(item.children[i], name, out)
        return out
    }
    function find(item, name) { return findAll(item, name, [])[0] ?? null }
    function visibleAll(item, name) { return findAll(item, name, []).filter(i => i.visible) }

    // The delegates a table view shows.
    function liveCells(tableView) {
        const out = []
        const children = tableView.contentItem.children
        for (let i = 0; i < children.length; ++i) {
            if (children[i].visible && children[i].row !== undefined)
                out.push(children[i])
        }
        return out
    }

    TestCase {
        name: "SearchScreens"
        when: windowShown

        function initTestCase() {
            TestHost.useTheme(0)
            TestHost.loadEnglish()
            TestHost.makeLibrary()
        }

        function search(query) {
            const screen = createTemporaryObject(searchComponent, root, { query: query })
            verify(screen)
            return screen
        }

        function test_emptyQueryShowsSearchBanner() {
            const screen = search("")
            wait(50)
            verify(find(screen, "searchBanner").visible)
            verify(!find(screen, "searchNoItemsBanner").visible)
            verify(!find(screen, "searchList").visible)
            // The library's picture, not the program's logo.
            const picture = find(find(screen, "searchBanner"), "bannerPicture")
            verify(picture)
            compare(picture.picture, "media_library")
            tryVerify(() => picture.loaded)
        }

        function test_noMatchShowsNoItemsBanner() {
            const screen = search("no such thing at all")
            wait(50)
            verify(find(screen, "searchNoItemsBanner").visible)
            verify(!find(screen, "searchBanner").visible)
            const picture = find(find(screen, "searchNoItemsBanner"), "bannerPicture")
            verify(picture)
            compare(picture.picture, "search")
            tryVerify(() => picture.loaded)
        }

        function test_sectionsLimitAndShowAll() {
            Router.go("/media-library/search?query=zebra")
            const screen = search("zebra")
            tryVerify(() => !screen.results.empty)
            compare(screen.results.albums.count, 20)
            verify(screen.results.hasMoreAlbums)
            compare(screen.results.tracks.count, 21)
            verify(screen.results.hasMoreTracks)
            waitForRendering(screen)
            // 20 album tiles: the 21st album only reveals "show all"; the
            // tracks table lists all 21 tracks the search gave.
            const albums = find(screen, "albumsSection")
            // Albums are album tiles with their covers; no name tiles.
            const tiles = findAll(albums, "searchAlbumTile", [])
            verify(tiles.length > 0)
            verify(tiles[0].cover.length > 0)
            verify(tiles[0].title.length > 0)
            compare(findAll(albums, "searchTile", []).length, 0)
            compare(find(albums, "searchSectionList").count, 20)
            // The library's scrolling: the fling and the hard stop at the ends.
            for (const view of [find(screen, "searchList"), find(albums, "searchSectionList")]) {
                compare(view.flickDeceleration, ScrollPhysics.deceleration)
                compare(view.maximumFlickVelocity, ScrollPhysics.maximumFlingVelocity)
                compare(view.boundsBehavior, Flickable.StopAtBounds)
            }
            compare(ScrollPhysics.deceleration, 1400)
            const table = find(screen, "tracksTable")
            compare(table.count, 21)
            compare(table.height, 22 * 52 + 1)
            const buttons = visibleAll(screen, "showAllButton")
            compare(buttons.length, 2)
            // Show all albums: the items page is pushed with every album,
            // and lists all 21.
            mouseClick(buttons[0])
            tryCompare(Router, "location", "/media-library/search-items")
            const pages = Router.homePages
            const top = pages[pages.length - 1]
            verify(top.extra)
            compare(top.extra.query, "zebra")
            const page = createTemporaryObject(itemsComponent, root, { page: top })
            verify(page.items)
            compare(page.items.count, 21)
            verify(page.titleText.indexOf("zebra") >= 0)
            const grid = find(page, "searchItemsGrid")
            verify(grid)
            compare(grid.count, 21)
            compare(grid.flickDeceleration, ScrollPhysics.deceleration)
            compare(grid.boundsBehavior, Flickable.StopAtBounds)
            waitForRendering(page)
            verify(findAll(grid, "searchAlbumTile", []).length > 0)
            compare(findAll(grid, "searchTile", []).length, 0)
            Router.go("/media-library/tracks")
        }

        // Artist results are artist tiles (picture and name), genre results
        // genre cards in the genre's colour, on the search page and on the
        // items page.
        function test_artistAndGenreTiles() {
            let screen = search("singer")
            tryCompare(screen.results.artists, "count", 1)
            waitForRendering(screen)
            const artists = findAll(find(screen, "artistsSection"), "artistItem", [])
            compare(artists.length, 1)
            compare(artists[0].title, "Singer")
            compare(artists[0].width, 142)
            compare(artists[0].height, 178)
            verify(artists[0].cover.indexOf("image://cover/") === 0)
            screen = search("rock")
            tryCompare(screen.results.genres, "count", 1)
            waitForRendering(screen)
            const genres = findAll(find(screen, "genresSection"), "genreItem", [])
            compare(genres.length, 1)
            compare(genres[0].title, "Rock")
            compare(genres[0].height, 142)
            // Rock is lime, with black text.
            verify(Qt.colorEqual(genres[0].color, "#cddc39"))
            verify(Qt.colorEqual(genres[0].textColor, "black"))
        }

        function test_twentyAlbumsNoShowAll() {
            const screen = search("yak")
            tryCompare(screen.results.albums, "count", 20)
            verify(!screen.results.hasMoreAlbums)
            waitForRendering(screen)
            const albums = find(screen, "albumsSection")
            compare(find(albums, "searchSectionList").count, 20)
            compare(visibleAll(albums, "showAllButton").length, 0)
        }

        function test_lowerCaseFindsUpperCase() {
            const screen = search("ZEBRA TRACK 0")
            tryCompare(screen.results.tracks, "count", 10)
        }

        function test_markupShowsLiterally() {
            const screen = search("<b>")
            tryCompare(screen.results.tracks, "count", 1)
            waitForRendering(screen)
            const cells = findAll(screen, "tappableTextLabel", [])
            // The title shows as written: the markup is escaped.
            const title = cells.find(c => c.text.indexOf("&lt;b&gt;Bold&lt;/b&gt;") >= 0)
            verify(title)
            verify(title.text.indexOf("<b>") < 0)
        }

        function test_itemsTitleHoldsQueryAsText() {
            const page = createTemporaryObject(itemsComponent, root, { query: "<b>x</b> \"QUERY\"" })
            compare(page.titleText, "Results for \u201c<b>x</b> \"QUERY\"\u201d")
            const title = visibleAll(page, "appBarTitle")[0]
            verify(title)
            compare(title.text, page.titleText)
            compare(title.textFormat, Text.PlainText)
        }

        // The items page carries the program's caption in its caption strip
        // (where the window host draws one), with the title and the back
        // control under it, on the desktop and the mobile layout.
        function test_itemsPageCaption() {
            Layouts.captionHeight = 28
            const page = createTemporaryObject(itemsComponent, root, { query: "zebra" })
            verify(page)
            waitForRendering(page)
            const captions = findAll(page, "", []).filter(i => i.visible && i.text === "Sonarell Music")
            compare(captions.length, 1)
            compare(captions[0].textFormat, Text.PlainText)
            verify(visibleAll(page, "backButton").length === 1)
            Layouts.captionHeight = 0
            TestHost.useTheme(2)
            const mobile = createTemporaryObject(itemsComponent, root, { query: "zebra" })
            compare(mobile.caption, "Sonarell Music")
            const titles = visibleAll(mobile, "appBarTitle")
            compare(titles.length, 1)
            verify(titles[0].text.indexOf("zebra") >= 0)
            verify(visibleAll(mobile, "backButton").length === 1)
            TestHost.useTheme(0)
        }

        function test_rowsAndHeader52() {
            const screen = search("zebra track")
            tryCompare(screen.results.tracks, "count", 21)
            waitForRendering(screen)
            const table = find(screen, "tracksTable")
            const view = table.view
            compare(view.headerRow.height, 52)
            compare(table.rowHeight, 52)
            const rows = liveCells(view.dataView)
            verify(rows.length >= 21)
            for (const row of rows)
                compare(row.height, 52)
            // Covers are decoded at the row's size.
            const covers = findAll(view.leadingView, "tracksTableCover", [])
            verify(covers.length > 0)
            compare(covers[0].sourceSize.height, 52 * Screen.devicePixelRatio)
            verify(String(covers[0].source).startsWith("image://cover/"))
            compare(table.footerComponent, null)
        }

        function test_mobileFooterAndTitleRows() {
            TestHost.useTheme(2)
            const screen = search("zebra track")
            tryCompare(screen.results.tracks, "count", 21)
            waitForRendering(screen)
            const table = find(screen, "tracksTable")
            const footers = findAll(table, "tracksTableFooter", [])
            compare(footers.length, 1)
            compare(footers[0].height, 64)
            // Every one of the 21 rows shows in the section, none cut off
            // by its box.
            const titles = visibleAll(table, "mobileTitle")
            const subtitles = visibleAll(table, "mobileSubtitle")
            compare(titles.length, 21)
            const bottom = table.mapToItem(screen, 0, table.height).y
            for (const title of titles)
                verify(title.mapToItem(screen, 0, title.height).y <= bottom)
            compare(titles.length, subtitles.length)
            verify(titles[0].text.startsWith("Zebra track"))
            verify(subtitles[0].text.indexOf("Singer") >= 0)
            // Covers on mobile rows too.
            const covers = findAll(table, "tracksTableCover", []).filter(c => c.visible)
            verify(covers.length > 0)
            verify(String(covers[0].source).startsWith("image://cover/"))
            compare(visibleAll(table, "tracksTableCell").length, 0)
            TestHost.useTheme(0)
        }
    }
}
