import QtQuick
import QtTest
import Sonarell.LibraryScreens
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
        }

        function test_noMatchShowsNoItemsBanner() {
            const screen = search("no such thing at all")
            wait(50)
            verify(find(screen, "searchNoItemsBanner").visible)
            verify(!find(screen, "searchBanner").visible)
        }

        function test_sectionsLimitAndShowAll() {
            const screen = search("zebra")
            tryVerify(() => !screen.results.empty)
            compare(screen.results.albums.count, 20)
            verify(screen.results.hasMoreAlbums)
            compare(screen.results.tracks.count, 20)
            verify(screen.results.hasMoreTracks)
            waitForRendering(screen)
            // 20 table rows: the 21st track only reveals "show all".
            const table = find(screen, "tracksTable")
            compare(table.count, 20)
            compare(table.height, 21 * 52)
            const buttons = visibleAll(screen, "showAllButton")
            compare(buttons.length, 2)
            // Show all albums: the items page lists all 21.
            mouseClick(buttons[0])
            tryVerify(() => screen.itemsPage !== null)
            tryCompare(screen.itemsPage.items, "count", 21)
            verify(screen.itemsPage.titleText.indexOf("zebra") >= 0)
        }

        function test_lowerCaseFindsUpperCase() {
            const screen = search("ZEBRA TRACK 0")
            tryCompare(screen.results.tracks, "count", 10)
        }

        function test_markupShowsLiterally() {
            const screen = search("<b>")
            tryCompare(screen.results.tracks, "count", 1)
            waitForRendering(screen)
            const cells = findAll(screen, "tracksTableCell", [])
            const title = cells.find(c => c.text === "<b>Bold</b>")
            verify(title)
            compare(title.textFormat, Text.PlainText)
        }

        function test_itemsTitleHoldsQueryAsText() {
            const page = createTemporaryObject(itemsComponent, root, { query: "<b>x</b> \"QUERY\"" })
            compare(page.titleText, "Results for \u201c<b>x</b> \"QUERY\"\u201d")
            const title = find(page, "searchItemsTitle") ?? page.header.children[0].children[1]
            verify(title)
            compare(title.textFormat, Text.PlainText)
        }

        function test_rowsAndHeader52() {
            const screen = search("zebra track")
            tryCompare(screen.results.tracks, "count", 20)
            waitForRendering(screen)
            const table = find(screen, "tracksTable")
            compare(table.headerItem.height, 52)
            const rows = findAll(table, "tracksTableRow", [])
            verify(rows.length > 0)
            for (const row of rows)
                compare(row.height, 52)
            compare(table.footerItem.height, 0)
        }

        function test_mobileFooterAndTitleRows() {
            TestHost.useTheme(2)
            const screen = search("zebra track")
            tryCompare(screen.results.tracks, "count", 20)
            waitForRendering(screen)
            const table = find(screen, "tracksTable")
            compare(table.footerItem.height, 64)
            const titles = visibleAll(table, "tracksTableTitle")
            const subtitles = visibleAll(table, "tracksTableSubtitle")
            verify(titles.length > 0)
            compare(titles.length, subtitles.length)
            compare(visibleAll(table, "tracksTableCell").length, 0)
            TestHost.useTheme(0)
        }
    }
}
