import QtQuick
import QtQuick.Controls
import QtTest
import Sonarell.Layouts
import WidgetsTest

// A drag or a tap that starts on a popup stays the popup's: the drag and tap
// handlers of the page under it (as the mobile now-playing bar's) never take
// it, while the popup's own list still scrolls and its rows still take taps.
Item {
    id: top
    width: 412
    height: 915

    PopupPointerGuard {}

    Rectangle {
        id: page
        anchors.fill: parent
        color: "grey"
        property int taps: 0
        property bool dragged: false
        DragHandler {
            id: pageDrag
            target: null
            xAxis.enabled: false
            onActiveChanged: if (active) page.dragged = true
        }
        TapHandler { onTapped: page.taps += 1 }
    }

    Popup {
        id: sheet
        parent: Overlay.overlay
        y: 415
        width: 412
        height: 500
        modal: true
        dim: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        property int clickedRow: -1
        contentItem: ListView {
            id: list
            model: 40
            clip: true
            delegate: ItemDelegate {
                required property int index
                width: 412
                height: 56
                text: "row " + index
                onClicked: sheet.clickedRow = index
            }
        }
    }

    TestCase {
        name: "PopupPointerGuard"
        when: windowShown

        function dragFrom(x, y, dy) {
            mousePress(top, x, y)
            for (let step = 1; step <= 20; ++step) {
                mouseMove(top, x, y + dy * step / 20)
                wait(16)
            }
            mouseRelease(top, x, y + dy)
        }

        function init() {
            page.taps = 0
            page.dragged = false
        }

        function test_listInAPopup() {
            sheet.open()
            tryCompare(sheet, "opened", true)
            dragFrom(200, 850, -300)
            verify(!page.dragged, "the page under the popup took the drag")
            verify(sheet.opened)
            verify(list.contentY > 50, "the popup's list did not scroll: " + list.contentY)
            tryCompare(list, "moving", false)
            mouseClick(top, 200, 450)
            verify(sheet.clickedRow >= 0)
            compare(page.taps, 0)
            sheet.close()
            tryCompare(sheet, "visible", false)
            // Without a popup the page has its pointer.
            dragFrom(200, 850, -300)
            verify(page.dragged)
        }

        // The mobile item menu: a drag upwards from an entry leaves the page
        // alone and the sheet open.
        function test_mobileMenuSheet() {
            TestHost.useTheme({ mobile: true, variant: 2, medium: 0, fast: 0, slow: 0 })
            const entries = []
            for (let i = 0; i < 4; ++i)
                entries.push({ value: i, text: "Entry " + i })
            let chosen = "none"
            const menu = PopupMenus.showMenuItems(page, entries, undefined, (value) => { chosen = value })
            verify(menu)
            tryCompare(menu, "opened", true)
            const entry = findChild(menu.contentItem, "sheetEntry1")
            verify(entry)
            const at = entry.mapToItem(top, entry.width / 2, entry.height / 2)
            dragFrom(at.x, at.y, -200)
            verify(!page.dragged, "the page under the sheet took the drag")
            verify(menu.opened)
            compare(page.taps, 0)
            menu.close()
            tryVerify(() => chosen !== "none")
            compare(chosen, null)
        }
    }
}
