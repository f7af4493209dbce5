import QtQuick
import QtTest
import Sonarell.Localization
import Sonarell.Utils
import ChromeTest

// The mobile tab header: the count of the tab's items and the sort sheet,
// also when the sheet is closed before a long populate ends.
Item {
    id: root
    width: 412
    height: 915

    property string location: "/media-library/tracks"

    MobileMediaLibraryHeader {
        id: header
        width: root.width
        location: root.location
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
    function findAllNamed(item, name, out) {
        if (!item)
            return out
        if (item.objectName === name)
            out.push(item)
        const children = item.children !== undefined ? item.children : []
        for (let i = 0; i < children.length; ++i)
            findAllNamed(children[i], name, out)
        let listed = false
        for (let i = 0; i < children.length; ++i)
            listed = listed || children[i] === item.contentItem
        if (item.contentItem && item.contentItem !== item && !listed)
            findAllNamed(item.contentItem, name, out)
        return out
    }

    TestCase {
        name: "MobileLibraryHeader"
        when: windowShown

        function init() {
            ChromeHost.useTheme(2, 300, 150, 450, true)
            ChromeHost.loadEnglish()
            root.location = "/media-library/tracks"
            // What was printed before the texts were loaded is not the test's.
            ChromeHost.takeWarnings()
        }
        function cleanup() {
            if (header.sortButton.sheet)
                header.sortButton.sheet.close()
            ChromeHost.stopLibrary()
            ChromeHost.takeWarnings()
        }

        function test_count_data() {
            return [
                { tag: "none", count: 0, text: "0 tracks" },
                { tag: "one", count: 1, text: "1 track" },
                { tag: "two", count: 2, text: "2 tracks" }
            ]
        }
        function test_count(data) {
            ChromeHost.startLibrary(data.count)
            tryCompare(findNamed(header, "mobileCountText"), "text", data.text)
        }

        // The mobile sheet of the albums tab offers no album-artist order.
        function test_sheetItems() {
            ChromeHost.startLibrary(3)
            root.location = "/media-library/albums"
            // The button shows once the header has the tab's sort labels,
            // and a sheet an earlier test closed is gone once its closing
            // transition has run.
            tryVerify(() => header.sortButton.visible && header.sortButton.sheet === null)
            mouseClick(header.sortButton)
            tryVerify(() => header.sortButton.sheet !== null && header.sortButton.sheet.opened)
            const sheet = header.sortButton.sheet
            compare(findAllNamed(sheet.contentItem, "sortItem", []).length, 3)
            compare(findAllNamed(sheet.contentItem, "orderItem", []).length, 2)
            sheet.close()
            tryCompare(header.sortButton, "sheet", null)
        }

        // Closing the sheet while the chosen sort is still being applied to
        // a large library: no warning, the choice is stored, and a new sheet
        // shows it checked.
        function test_closeBeforePopulateEnds() {
            ChromeHost.startLibrary(100000)
            compare(ChromeHost.storedTrackSortType(), 0)
            mouseClick(header.sortButton)
            tryVerify(() => header.sortButton.sheet !== null && header.sortButton.sheet.opened)
            let sheet = header.sortButton.sheet
            const items = findAllNamed(sheet.contentItem, "sortItem", [])
            compare(items.length, 3)
            mouseClick(items[1])
            sheet.close()
            tryCompare(header.sortButton, "sheet", null)
            tryVerify(() => ChromeHost.storedTrackSortType() === 1, 60000)
            tryCompare(header.sortButton, "sortIndex", 1)
            mouseClick(header.sortButton)
            tryVerify(() => header.sortButton.sheet !== null && header.sortButton.sheet.opened)
            sheet = header.sortButton.sheet
            const checks = findAllNamed(sheet.contentItem, "sortCheck", [])
            compare(checks.length, 5)
            tryCompare(checks[1], "opacity", 1)
            compare(checks[0].opacity, 0)
            compare(ChromeHost.takeWarnings(), [])
        }
    }
}
