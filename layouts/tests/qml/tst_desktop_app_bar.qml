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
        id: barComponent
        DesktopAppBar {
            width: 800
            caption: "Sonarell Music"
        }
    }
    Component {
        id: leadingComponent
        IconButton { iconName: "menu"; objectName: "leadingControl" }
    }

    TestCase {
        name: "DesktopAppBar"
        when: windowShown

        function init() {
            TestThemes.use({})
            TestHost.setCaptionHeight(0)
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

        function test_plainBarIs72High() {
            const bar = createTemporaryObject(barComponent, top)
            compare(bar.height, 72)
            compare(findChild(bar, "appBarSurface").height, 64)
            compare(findChild(bar, "backButton").visible, false)
            compare(findChild(bar, "appBarTitle").visible, false)
            compare(findChild(bar, "actionRow").visible, false)
        }

        function test_heightGrowsTheSurface() {
            const bar = createTemporaryObject(barComponent, top, { barHeight: 200 })
            compare(bar.height, 208)
            compare(findChild(bar, "appBarSurface").height, 200)
        }

        function test_captionHeightAddsToTheBar() {
            TestHost.setCaptionHeight(30)
            const bar = createTemporaryObject(barComponent, top)
            compare(bar.height, 102)
            compare(findChild(bar, "appBarSurface").height, 94)
            TestHost.setCaptionHeight(0)
            compare(bar.height, 72)
        }

        function test_backControlColour_data() {
            return [
                { tag: "white bar", color: "white", expected: Layouts.theme.iconColors.lightAppBarIcon },
                { tag: "black bar", color: "black", expected: Layouts.theme.iconColors.darkAppBarIcon },
                { tag: "no colour", color: undefined, expected: Layouts.theme.appBar.iconColor },
            ]
        }
        function test_backControlColour(data) {
            const bar = createTemporaryObject(barComponent, top, { back: true, color: data.color })
            const back = findChild(bar, "backButton")
            verify(back.visible)
            verify(Qt.colorEqual(back.effectiveIconColor, data.expected),
                   back.effectiveIconColor + " != " + data.expected)
        }

        function test_backControlPopsAndShowsTheToolkitText() {
            const bar = createTemporaryObject(barComponent, top, { back: true })
            const back = findChild(bar, "backButton")
            compare(back.tooltip, "Back")
            TestHost.setTexts("de_DE", "Zurück")
            compare(AdaptiveLayoutsLocalizations.locale, "de_DE")
            compare(AdaptiveLayoutsLocalizations.back, "Zurück")
            compare(back.tooltip, "Zurück")
            const before = TestHost.pops
            mouseClick(back)
            compare(TestHost.pops, before + 1)
        }

        function test_leadingShownWithoutBack() {
            const leading = createTemporaryObject(leadingComponent, top)
            const bar = createTemporaryObject(barComponent, top, { back: false, leading: leading })
            verify(leading.visible)
            compare(leading.parent.visible, true)
            compare(findChild(bar, "backButton").visible, false)
            verify(leading.mapToItem(bar, 0, 0).x >= 16)
        }

        function test_elevationByGeneration() {
            // Material 2: the app bar's elevation is 4, so a shadow falls into the band.
            let bar = createTemporaryObject(barComponent, top)
            compare(bar.effectiveElevation, 4)
            verify(findChild(bar, "appBarShadow").visible)
            bar = createTemporaryObject(barComponent, top, { elevation: 0 })
            compare(findChild(bar, "appBarShadow").visible, false)
        }

        function test_longTitleEndsBeforeTheActions() {
            const bar = createTemporaryObject(barComponent, top, {
                title: "A very long title ".repeat(20),
                actions: [createTemporaryObject(leadingComponent, top)]
            })
            const title = findChild(bar, "appBarTitle")
            const actions = findChild(bar, "actionRow")
            verify(title.mapToItem(bar, title.width, 0).x <= actions.mapToItem(bar, 0, 0).x - 16)
            compare(title.elide, Text.ElideRight)
            verify(title.truncated)
        }

        function test_titleUsesTitleMedium() {
            const bar = createTemporaryObject(barComponent, top, { title: "Settings" })
            const title = findChild(bar, "appBarTitle")
            verify(title.visible)
            compare(title.font.pixelSize, Layouts.theme.textTheme.titleMedium.font.pixelSize)
            const styled = createTemporaryObject(barComponent, top, { title: "Settings", titleStyle: { color: "red" } })
            verify(Qt.colorEqual(findChild(styled, "appBarTitle").color, "red"))
        }
    }
}
