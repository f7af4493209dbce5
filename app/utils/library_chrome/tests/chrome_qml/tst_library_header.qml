import QtQuick
import QtTest
import Sonarell.Localization
import Sonarell.Utils
import ChromeTest

Item {
    id: root
    width: 900
    height: 600

    property string location: "/media-library/tracks"
    property bool scrolled: false

    DesktopMediaLibraryHeader {
        id: header
        width: root.width
        location: root.location
    }
    DesktopMediaLibraryFloatingSortButton {
        id: floating
        location: root.location
        shown: root.scrolled
    }
    MediaLibraryRefreshButton {
        id: refresh
        x: 800
        y: 500
    }
    MediaLibraryCreatePlaylistButton {
        id: createPlaylist
        x: 700
        y: 500
    }
    EditTagsButton {
        id: editTags
        x: 10
        y: 500
    }
    LibraryErrorDialog {
        id: errors
    }
    Component {
        id: freshSortButton
        DesktopMediaLibrarySortButton {
            y: 100
            location: "/media-library/albums"
        }
    }

    function findNamed(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        const children = item.children !== undefined ? item.children : []
        for (let i = 0; i < children.length; ++i) {
            const found = findNamed(children[i], name)
            if (found)
                return found
        }
        if (item.contentItem && item.contentItem !== item) {
            const inContent = findNamed(item.contentItem, name)
            if (inContent)
                return inContent
        }
        return null
    }

    TestCase {
        name: "LibraryHeader"
        when: windowShown

        function initTestCase() {
            ChromeHost.loadEnglish()
        }
        function init() {
            ChromeHost.useTheme(2, 300, 0)
            ChromeHost.startLibrary(3)
            root.location = "/media-library/tracks"
            root.scrolled = false
        }
        function cleanup() {
            errors.close()
            header.sortButton.sortMenu.close()
            header.sortButton.orderMenu.close()
            tryCompare(header.sortButton.sortMenu, "visible", false)
            tryCompare(header.sortButton.orderMenu, "visible", false)
            tryCompare(errors, "visible", false)
        }

        function test_tabs_data() {
            return [
                { tag: "albums", shown: true, items: 4, last: "ALBUM_ARTIST", card: true },
                { tag: "tracks", shown: true, items: 3, last: "YEAR", card: false },
                { tag: "artists", shown: true, items: 2, last: "DATE_ADDED", card: true },
                { tag: "genres", shown: true, items: 2, last: "DATE_ADDED", card: true },
                { tag: "folders", shown: true, items: 2, last: "DATE_ADDED", card: false },
                { tag: "playlists", shown: false, items: 0, last: "", card: false },
            ]
        }
        function test_tabs(data) {
            root.location = "/media-library/" + data.tag
            compare(header.visible, data.shown)
            compare(header.implicitHeight > 0, data.shown)
            compare(floating.applies, data.card)
            root.scrolled = true
            compare(floating.visible, data.card)
            root.scrolled = false
            tryCompare(floating, "visible", false)
            const sort = header.sortButton
            compare(sort.labelKeys.length, data.items)
            if (data.items > 0) {
                compare(sort.labelKeys[data.items - 1], data.last)
                compare(sort.sortControl.label, Localization.A_TO_Z)
                compare(sort.orderControl.label, Localization.ASCENDING)
                compare(sort.sortControl.prefix, Localization.SORT_BY + ": ")
                mouseClick(sort.sortControl)
                tryCompare(sort.sortMenu, "opened", true)
                compare(sort.sortMenu.count, data.items)
                mouseClick(sort.sortControl)
                tryCompare(sort.sortMenu, "visible", false)
            } else {
                compare(sort.sortControl.label, "")
                compare(sort.orderControl.label, Localization.DESCENDING)
            }
        }

        // The menus' items are made when a menu first opens, and the menu
        // opens with all of them.
        function test_menuItemsMadeOnFirstOpening() {
            const sort = createTemporaryObject(freshSortButton, root)
            compare(sort.sortMenu.count, 0)
            compare(sort.orderMenu.count, 0)
            mouseClick(sort.sortControl)
            tryCompare(sort.sortMenu, "opened", true)
            compare(sort.sortMenu.count, 4)
            verify(sort.sortMenu.height >= 4 * 32, "menu height " + sort.sortMenu.height)
            compare(sort.sortMenu.itemAt(3).text, Localization.ALBUM_ARTIST)
            mouseClick(sort.sortControl)
            tryCompare(sort.sortMenu, "visible", false)
            compare(sort.orderMenu.count, 0)
            mouseClick(sort.orderControl)
            tryCompare(sort.orderMenu, "opened", true)
            compare(sort.orderMenu.count, 2)
            verify(sort.orderMenu.height >= 2 * 32, "menu height " + sort.orderMenu.height)
            mouseClick(sort.orderControl)
            tryCompare(sort.orderMenu, "visible", false)
        }

        function test_sortChoiceReordersAndStores() {
            compare(ChromeHost.trackTitles(), ["Alpha0", "Beta0", "Gamma0"])
            const sort = header.sortButton
            mouseClick(sort.sortControl)
            tryCompare(sort.sortMenu, "opened", true)
            sort.sortMenu.itemAt(2).triggered()
            tryCompare(sort.sortControl, "label", Localization.YEAR)
            compare(ChromeHost.trackTitles(), ["Gamma0", "Alpha0", "Beta0"])
            // The setting holds the new value once its write has committed.
            tryVerify(() => ChromeHost.storedTrackSortType() === 2)
            sort.sortMenu.close()

            mouseClick(sort.orderControl)
            tryCompare(sort.orderMenu, "opened", true)
            sort.orderMenu.itemAt(1).triggered()
            tryCompare(sort.orderControl, "label", Localization.DESCENDING)
            compare(ChromeHost.trackTitles(), ["Beta0", "Alpha0", "Gamma0"])
            sort.orderMenu.close()
        }

        function test_failingPopulateShowsTheErrorAndKeepsTheSetting() {
            root.location = "/media-library/albums"
            ChromeHost.setFailPopulate(true)
            header.sortButton.sortMenu.open()
            tryCompare(header.sortButton.sortMenu, "opened", true)
            header.sortButton.sortMenu.itemAt(3).triggered()
            tryCompare(errors, "opened", true)
            compare(errors.title, Localization.ERROR)
            verify(errors.message.indexOf("could not be read") >= 0)
            compare(ChromeHost.storedAlbumSortType(), 0)
            compare(header.sortButton.sortControl.label, Localization.A_TO_Z)
            header.sortButton.sortMenu.close()
        }

        function test_floatingCardPosition() {
            root.location = "/media-library/albums"
            const margin = floating.restingY + 72 - 64
            compare(floating.y, margin + 64 - 72)
            root.scrolled = true
            compare(floating.y, margin + 64)
            verify(floating.visible)
            root.location = "/media-library/tracks"
            verify(!floating.visible)
        }

        // Both controls of the floating card read left to right ("Order:
        // Ascending ⌄"), as in the header; only the order menu lines up with
        // the card's right edge.
        function test_floatingControlsReadLeftToRight_data() {
            return [{ tag: "sort type", control: "sortControl" }, { tag: "order", control: "orderControl" }]
        }
        function test_floatingControlsReadLeftToRight(data) {
            root.location = "/media-library/albums"
            root.scrolled = true
            const control = findNamed(floating, data.control === "orderControl" ? "orderControl" : "sortTypeControl")
            verify(control)
            const sort = control.parent
            verify(sort.floating)
            const label = findNamed(control, "inkButtonLabel")
            verify(label)
            const row = label.parent
            const shown = []
            for (let i = 0; i < row.children.length; ++i) {
                const child = row.children[i]
                if (child.visible)
                    shown.push({ text: child.text, x: child.mapToItem(control, 0, 0).x })
            }
            compare(shown.length, 3)
            shown.sort((a, b) => a.x - b.x)
            compare(shown[0].text, data.control === "orderControl" ? Localization.ORDER + ": " : Localization.SORT_BY + ": ")
            compare(shown[1].text, label.text)
            compare(shown[2].text, "expand_more")
            if (data.control === "orderControl") {
                mouseClick(control)
                tryCompare(sort.orderMenu, "opened", true)
                const menuRight = sort.orderMenu.contentItem.mapToItem(root, sort.orderMenu.contentItem.width, 0).x
                const cardRight = floating.card.mapToItem(root, floating.card.width, 0).x
                verify(Math.abs(menuRight - cardRight) <= sort.orderMenu.rightPadding + 1, menuRight + " vs " + cardRight)
                sort.orderMenu.close()
                tryCompare(sort.orderMenu, "visible", false)
            }
            root.scrolled = false
        }

        function test_playAllDisabledOnAnEmptyLibrary() {
            ChromeHost.startLibrary(0)
            verify(!header.playAllButton.enabled)
            verify(!header.shuffleButton.enabled)
            mouseClick(header.playAllButton)
            wait(20)
            compare(ChromeHost.opened(), 0)
            ChromeHost.startLibrary(3)
            verify(header.playAllButton.enabled)
            mouseClick(header.playAllButton)
            tryVerify(() => ChromeHost.opened() === 1)
        }

        function test_roundButtonsDrawOneIcon_data() {
            return [{tag: "refresh", button: refresh}, {tag: "create playlist", button: createPlaylist}]
        }

        function test_roundButtonsDrawOneIcon(data) {
            // The icon's ligature is one glyph of the icon size; capitalised
            // letters would be several times wider and elided.
            verify(data.button.contentItem.implicitWidth > 0)
            verify(data.button.contentItem.implicitWidth <= 28,
                   "icon text is " + data.button.contentItem.implicitWidth + " px wide")
        }

        function test_doublePressRefreshesOnce() {
            verify(refresh.visible)
            mouseClick(refresh)
            verify(!refresh.visible)
            mouseClick(refresh)
            tryVerify(() => refresh.visible, 5000)
            compare(ChromeHost.refreshes(), 1)
        }

        function test_editTagsKeepsThePath_data() {
            return [
                { tag: "space, non-ASCII and hash", path: "/music/Björk – Jóga #2 & 50%.flac" },
                { tag: "plain", path: "/music/a.mp3" },
            ]
        }
        function test_editTagsKeepsThePath(data) {
            ChromeHost.setPickedFile(data.path)
            mouseClick(editTags)
            tryVerify(() => ChromeHost.routerPath() === "/tag-editor")
            compare(ChromeHost.routerResource(), data.path)
        }
    }
}
