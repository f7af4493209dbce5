import QtQuick
import QtQuick.Controls
import QtTest
import Sonarell.Layouts
import LayoutsTest

Item {
    id: top
    width: 800
    height: 600

    Component {
        id: screenComponent
        ContentScreen {
            id: screen
            width: 800
            height: 600
            caption: "Sonarell Music"
            title: "Albums"
            property int searched: 0
            actions: [
                Action { icon.name: "search"; text: "Search"; onTriggered: screen.searched++ },
                Action { icon.name: "refresh" }
            ]
            content: ListView {
                objectName: "bodyList"
                model: 100
                delegate: Rectangle { width: ListView.view.width; height: 40; color: index % 2 ? "#eee" : "#ddd" }

                ListView {
                    objectName: "horizontalList"
                    width: 300
                    height: 40
                    orientation: ListView.Horizontal
                    model: 50
                    delegate: Rectangle { width: 40; height: 40 }
                }
            }
        }
    }

    TestCase {
        name: "ContentScreen"
        when: windowShown

        function init() {
            TestThemes.use({})
            TestHost.setInsets(0, 0)
            TestHost.resetTexts()
        }

        function findChild(item, name) {
            if (!item)
                return null
            if (item.objectName === name)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = findChild(item.children[i], name)
                if (found)
                    return found
            }
            return null
        }
        function iconButtons(item, out) {
            if (item.iconName !== undefined && item.visible)
                out.push(item)
            for (let i = 0; i < item.children.length; ++i)
                iconButtons(item.children[i], out)
            return out
        }

        function test_desktopBodyBelowTheBar() {
            const screen = createTemporaryObject(screenComponent, top)
            const body = findChild(screen, "bodyList")
            compare(body.mapToItem(screen, 0, 0).y, 64)
            compare(body.height, 600 - 64)
            verify(findChild(screen, "desktopAppBar").visible)
            compare(findChild(screen, "mobileAppBar").visible, false)
        }

        function test_scrollTintsTheBar() {
            // A surface tint that differs from the bar makes the 8 % blend visible.
            TestThemes.use({ surfaceTint: "#ff0000", appBar: "#ffffff" })
            const screen = createTemporaryObject(screenComponent, top)
            const bar = findChild(screen, "desktopAppBar")
            const body = findChild(screen, "bodyList")
            verify(!screen.scrolled)
            verify(Qt.colorEqual(bar.background, "#ffffff"))
            body.contentY = body.originY + 1
            verify(screen.scrolled)
            verify(Qt.colorEqual(bar.background, Qt.rgba(1, 235 / 255, 235 / 255, 1)), String(bar.background))
            body.contentY = body.originY
            verify(!screen.scrolled)
            verify(Qt.colorEqual(bar.background, "#ffffff"))
        }

        function test_horizontalScrollChangesNothing() {
            const screen = createTemporaryObject(screenComponent, top)
            const horizontal = findChild(screen, "horizontalList")
            horizontal.contentX = 200
            verify(!screen.scrolled)
        }

        function test_actionsInOrderWithTooltips() {
            const screen = createTemporaryObject(screenComponent, top)
            const buttons = iconButtons(findChild(screen, "desktopAppBar"), [])
            compare(buttons.length, 2)
            compare(buttons[0].iconName, "search")
            compare(buttons[0].tooltip, "Search")
            compare(buttons[0].iconSize, 20)
            compare(buttons[0].splashRadius, 18)
            compare(buttons[1].iconName, "refresh")
            compare(buttons[1].tooltip, "")
            verify(buttons[0].mapToItem(screen, 0, 0).x < buttons[1].mapToItem(screen, 0, 0).x)
            // The actions end 8 pixels before the right edge.
            compare(buttons[1].mapToItem(screen, buttons[1].width, 0).x, 800 - 8)
            mouseClick(buttons[0])
            compare(screen.searched, 1)
        }

        function test_mobileLayout() {
            TestThemes.use({ mobile: true })
            TestHost.setInsets(24, 30)
            const screen = createTemporaryObject(screenComponent, top, { back: true })
            const mobileBar = findChild(screen, "mobileAppBar")
            verify(mobileBar.visible)
            compare(findChild(screen, "desktopAppBar").visible, false)
            const body = findChild(screen, "bodyList")
            compare(body.mapToItem(screen, 0, 0).y, 24 + 56)
            compare(body.height, 600 - 24 - 56 - 30)
            const back = findChild(mobileBar, "backButton")
            verify(back.visible)
            compare(back.iconSize, 24)
            compare(back.tooltip, "Back")
            TestHost.setTexts("fr_FR", "Retour")
            compare(back.tooltip, "Retour")
            const buttons = iconButtons(findChild(mobileBar, "actionRow"), [])
            compare(buttons.length, 2)
            compare(buttons[0].iconSize, 24)
            compare(buttons[0].splashRadius, 20)
        }

        function test_tabletOrNoVariantShowsTheDesktopLayout_data() {
            return [{ tag: "tablet", variant: 1 }, { tag: "none", variant: -1 }]
        }
        function test_tabletOrNoVariantShowsTheDesktopLayout(data) {
            TestThemes.use({ variant: data.variant })
            ignoreWarning(new RegExp("ContentScreen is not implemented for"))
            const screen = createTemporaryObject(screenComponent, top)
            verify(screen !== null)
            verify(findChild(screen, "desktopAppBar").visible)
        }
    }
}
