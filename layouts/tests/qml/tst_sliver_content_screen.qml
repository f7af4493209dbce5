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
        SliverContentScreen {
            id: screen
            width: 800
            height: 600
            caption: "Sonarell Music"
            title: "Settings"
            property int helped: 0
            actions: [ Action { icon.name: "help"; text: "Help"; onTriggered: screen.helped++ } ]

            Rectangle { objectName: "firstSection"; width: 800; height: 400; color: "#eeeeee" }
            Rectangle { width: 800; height: 1200; color: "#dddddd" }
        }
    }
    Component {
        id: trailingComponent
        Rectangle { objectName: "trailing"; width: 30; height: 20; color: "red" }
    }
    Component {
        id: bottomComponent
        Rectangle { objectName: "bottomView"; width: 800; height: 48; color: "blue" }
    }

    TestCase {
        name: "SliverContentScreen"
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
        // A page whose sections are laid out (positioners lay out before the next frame).
        function make(properties) {
            const screen = createTemporaryObject(screenComponent, top, properties || {})
            tryVerify(() => screen.flickable.contentHeight >= 1600)
            return screen
        }
        function scrollTo(screen, p) {
            screen.flickable.contentY = screen.flickable.originY + p
        }

        function test_desktopLayout() {
            const screen = make()
            const largeTitle = findChild(screen, "largeTitle")
            compare(largeTitle.height, 88)
            compare(largeTitle.mapToItem(screen, 0, 0).y, 64)
            compare(findChild(screen, "firstSection").mapToItem(screen, 0, 0).y, 64 + 88)
            verify(findChild(screen, "desktopAppBar").visible)
            compare(findChild(screen, "mobileAppBar").visible, false)
        }

        function test_material2ElevationAfterTheLargeTitle_data() {
            return [
                { tag: "0", offset: 0, elevation: 0, opacity: 0 },
                { tag: "30", offset: 30, elevation: 0, opacity: 0 },
                { tag: "31", offset: 31, elevation: 0, opacity: 1 },
                { tag: "88", offset: 88, elevation: 0, opacity: 1 },
                { tag: "89", offset: 89, elevation: 4, opacity: 1 },
            ]
        }
        function test_material2ElevationAfterTheLargeTitle(data) {
            TestThemes.use({ fast: 0 })
            const screen = make()
            const colour = screen.barColor
            scrollTo(screen, data.offset)
            compare(screen.barElevation, data.elevation)
            compare(screen.titleOpacity, data.opacity)
            compare(findChild(screen, "desktopAppBar").effectiveElevation, data.elevation)
            verify(Qt.colorEqual(screen.barColor, colour))
        }

        function test_material3TintAnimatesOverTheFastDuration() {
            TestThemes.use({ standard: 3, surfaceTint: "#ff0000", appBar: "#ffffff", fast: 150 })
            const screen = make()
            const surface = Layouts.theme.colorScheme.surface
            scrollTo(screen, 1)
            const tinted = Qt.rgba(1, 235 / 255, 235 / 255, 1)
            verify(Qt.colorEqual(screen.barColorTarget, tinted))
            // Linear over 150 ms: not there at once, there after the duration.
            verify(!Qt.colorEqual(screen.barColor, tinted))
            tryVerify(() => Qt.colorEqual(screen.barColor, tinted), 1000)
            compare(screen.barElevation, 0)
            scrollTo(screen, 0)
            tryVerify(() => Qt.colorEqual(screen.barColor, surface), 1000)
        }

        function test_smallTitleFadesIn() {
            TestThemes.use({ fast: 100 })
            const screen = make()
            const title = findChild(findChild(screen, "desktopAppBar"), "appBarTitle")
            compare(title.color.a, 0)
            scrollTo(screen, 31)
            tryCompare(screen, "titleOpacity", 1, 1000)
            compare(title.color.a, 1)
            scrollTo(screen, 30)
            tryCompare(screen, "titleOpacity", 0, 1000)
        }

        function test_switchingTheGenerationResetsTheBar() {
            TestThemes.use({ fast: 0 })
            const screen = make()
            scrollTo(screen, 200)
            compare(screen.barElevation, 4)
            compare(screen.titleOpacity, 1)
            TestThemes.use({ fast: 0, standard: 3 })
            compare(screen.standard, 3)
            compare(screen.barElevation, 0)
            compare(screen.titleOpacity, 0)
            verify(Qt.colorEqual(screen.barColor, Layouts.theme.appBar.backgroundColor))
            scrollTo(screen, 201)
            compare(screen.titleOpacity, 1)
        }

        function test_lightToDarkRecoloursTheBar() {
            TestThemes.use({ fast: 0 })
            const screen = make()
            verify(Qt.colorEqual(screen.barColor, "#ffffff"))
            TestThemes.use({ fast: 0, dark: true })
            verify(Qt.colorEqual(screen.barColor, "#272727"))
        }

        function test_trailingPaddedAndBottomIgnoredOnDesktop() {
            const trailing = createTemporaryObject(trailingComponent, top)
            const bottom = createTemporaryObject(bottomComponent, top)
            const screen = make({ trailing: trailing, appBarBottom: bottom })
            compare(trailing.x, 8)
            compare(trailing.y, 8)
            compare(trailing.parent.width, 30 + 16)
            compare(bottom.visible && findChild(screen, "mobileAppBar").visible, false)
        }

        function test_actions() {
            const screen = make()
            const bar = findChild(screen, "desktopAppBar")
            let button = null
            const visit = item => {
                if (item.iconName === "help") button = item
                for (let i = 0; i < item.children.length; ++i) visit(item.children[i])
            }
            visit(bar)
            verify(button)
            compare(button.tooltip, "Help")
            compare(button.iconSize, 20)
            mouseClick(button)
            compare(screen.helped, 1)
        }

        function test_noBackControl() {
            const screen = make({ back: false })
            compare(findChild(findChild(screen, "desktopAppBar"), "backButton").visible, false)
            TestThemes.use({ mobile: true })
            const mobile = make({ back: false })
            compare(findChild(mobile, "mobileLeading").visible, false)
        }

        function test_mobileLargeAppBar() {
            TestThemes.use({ mobile: true })
            TestHost.setInsets(24, 30)
            const screen = make()
            const bar = findChild(screen, "mobileAppBar")
            verify(bar.visible)
            compare(findChild(screen, "desktopAppBar").visible, false)
            compare(bar.height, 24 + 152)
            // The collapsed title: start-aligned, 64 to its left, shown once content is under the bar.
            const collapsedText = findChild(bar, "collapsedTitleText")
            compare(collapsedText.mapToItem(bar, 0, 0).x, 64)
            compare(collapsedText.horizontalAlignment, Text.AlignLeft)
            const collapsed = findChild(bar, "collapsedTitle")
            compare(collapsed.opacity, 0)
            const expanded = findChild(bar, "expandedTitleText")
            compare(expanded.mapToItem(bar, 0, 0).x, 16)
            compare(expanded.mapToItem(bar, 0, expanded.height).y, 24 + 152 - 28)
            // The sections start below the expanded bar and end above the bottom inset.
            compare(findChild(screen, "firstSection").mapToItem(screen, 0, 0).y, 24 + 152)
            compare(screen.flickable.contentHeight, 24 + 152 + 400 + 1200 + 30)
            // Collapse: the bar shrinks to its 64-high toolbar and the small title fades in.
            scrollTo(screen, 100)
            compare(bar.height, 24 + 64)
            tryCompare(collapsed, "opacity", 1, 2000)
            scrollTo(screen, 0)
            compare(bar.height, 24 + 152)
            tryCompare(collapsed, "opacity", 0, 2000)
            // The back control carries the toolkit text.
            const back = findChild(bar, "backButton")
            compare(back.tooltip, "Back")
            compare(back.iconSize, 24)
        }

        function test_mobileTrailingUnpaddedAndBottomShown() {
            TestThemes.use({ mobile: true })
            const trailing = createTemporaryObject(trailingComponent, top)
            const bottom = createTemporaryObject(bottomComponent, top)
            const screen = make({ trailing: trailing, appBarBottom: bottom })
            compare(trailing.x, 0)
            compare(trailing.y, 0)
            compare(bottom.parent.height, 48)
            compare(findChild(screen, "mobileAppBar").height, 152 + 48)
        }
    }
}
