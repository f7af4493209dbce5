import QtQuick
import QtQuick.Controls
import QtTest
import Sonarell.Layouts
import LayoutsTest

Item {
    id: top
    width: 800
    height: 600

    Component { id: buttonComponent; ThemedButton { text: "OK" } }
    Component { id: fieldComponent; FilledTextField { placeholderText: "Name" } }
    Component { id: cardComponent; Card { width: 200; height: 100 } }
    Component {
        id: scrollComponent
        Flickable {
            width: 300
            height: 400
            contentHeight: 40000
            ScrollBar.vertical: ThemedScrollBar { objectName: "bar" }
        }
    }
    Component {
        id: tipComponent
        IconButton { x: 100; y: 100; iconName: "search"; tooltip: "Search" }
    }
    // A button whose tooltip lies over a page that counts its clicks.
    Component {
        id: tipOverPageComponent
        Item {
            width: 400
            height: 300
            property alias button: pageButton
            property int pageClicks: 0
            MouseArea {
                anchors.fill: parent
                onClicked: parent.pageClicks++
            }
            IconButton { id: pageButton; x: 100; y: 100; iconName: "search"; tooltip: "Search" }
        }
    }

    TestCase {
        name: "ThemedControls"
        when: windowShown

        function init() { TestThemes.use({}) }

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

        function test_buttons_data() {
            return [
                { tag: "text", kind: "text", left: 8, top: 8, border: 0 },
                { tag: "elevated", kind: "elevated", left: 16, top: 0, border: 0 },
                { tag: "filled", kind: "filled", left: 16, top: 0, border: 0 },
                { tag: "outlined", kind: "outlined", left: 8, top: 8, border: 1 },
            ]
        }
        function test_buttons(data) {
            const button = createTemporaryObject(buttonComponent, top, { kind: data.kind })
            compare(button.leftPadding, data.left)
            compare(button.topPadding, data.top)
            verify(button.width >= 64)
            verify(button.height >= 36)
            const surface = findChild(button.background, "buttonSurface")
            compare(surface.radius, 4)
            compare(surface.border.width, data.border)
            compare(button.font.pixelSize, Layouts.theme.textTheme.labelLarge.font.pixelSize)
            if (data.kind === "elevated") {
                compare(button.elevationNow, 2)
                verify(Qt.colorEqual(surface.color, Layouts.theme.colorScheme.primary))
                button.enabled = false
                compare(button.elevationNow, 0)
            }
        }

        // The icon is drawn as an icon, never as its name in words; the
        // label keeps its case under a style that upper-cases buttons; a
        // click does not take the keyboard focus.
        function test_buttonIconAndLabel_data() {
            return [
                { tag: "icon and label", icon: "play_arrow", label: "Play" },
                { tag: "icon only", icon: "shuffle", label: "" },
                { tag: "label only", icon: "", label: "Cancel" },
            ]
        }
        function test_buttonIconAndLabel(data) {
            const button = createTemporaryObject(buttonComponent, top, { kind: "filled", text: data.label })
            verify(button)
            button.icon.name = data.icon
            const glyph = findChild(button.contentItem, "buttonIcon")
            const label = findChild(button.contentItem, "buttonLabel")
            compare(glyph.visible, data.icon.length > 0)
            compare(label.visible, data.label.length > 0)
            if (data.icon.length > 0) {
                compare(glyph.text, data.icon)
                compare(glyph.font.family, "Material Icons")
                verify(glyph.width > 0)
            }
            compare(label.text, data.label)
            compare(label.font.capitalization, Font.MixedCase)
            compare(button.font.capitalization, Font.MixedCase)
            verify(button.contentItem.implicitWidth > 0)
            compare(button.focusPolicy, Qt.NoFocus)
            top.forceActiveFocus()
            mouseClick(button)
            verify(!button.activeFocus)
        }

        function test_textFieldDesktopAndMobile() {
            let field = createTemporaryObject(fieldComponent, top)
            compare(field.padding, 12)
            const underline = findChild(field.background, "fieldUnderline")
            verify(underline.visible)
            compare(underline.height, 1.8)
            verify(Qt.colorEqual(underline.color, Layouts.theme.inputDecoration.lineColor))
            compare(findChild(field.background, "fieldFill").radius, 4)
            verify(Qt.colorEqual(findChild(field.background, "fieldFill").color, "#0a000000"))
            field.forceActiveFocus()
            verify(Qt.colorEqual(underline.color, Layouts.theme.colorScheme.primary))
            TestThemes.use({ mobile: true })
            field = createTemporaryObject(fieldComponent, top)
            verify(!findChild(field.background, "fieldUnderline").visible)
            verify(findChild(field.background, "fieldOutline").visible)
        }

        function test_card() {
            const card = createTemporaryObject(cardComponent, top)
            compare(findChild(card, "cardSurface").radius, 4)
            compare(card.effectiveElevation, 4)
            const shadow = findChild(card, "cardShadow")
            verify(shadow.visible)
            compare(shadow.glowRadius, 3)
        }

        function test_scrollBar() {
            const flickable = createTemporaryObject(scrollComponent, top)
            const bar = flickable.ScrollBar.vertical
            compare(bar.width, 8)
            compare(bar.policy, ScrollBar.AlwaysOn)
            // 96 of a 400-pixel track, however long the content.
            compare(bar.minimumSize, 96 / 400)
            compare(bar.visualSize, 96 / 400)
            compare(bar.contentItem.radius, 0)
        }

        function test_tooltipAtOnceBelowTheAnchor() {
            const button = createTemporaryObject(tipComponent, top)
            // The tooltip is made on the first hover.
            compare(button.toolTipItem, null)
            mouseMove(button, button.width / 2, button.height / 2)
            tryVerify(() => button.toolTipItem !== null)
            const tip = button.toolTipItem
            compare(tip.delay, 0)
            compare(tip.background.radius, 4)
            compare(tip.contentItem.font.pixelSize, 12)
            tryCompare(tip, "visible", true)
            compare(tip.text, "Search")
            compare(tip.y, button.height / 2 + 36)
        }

        // The tooltip goes when the pointer leaves, when the button is
        // pressed (it stays away while the pointer stays, and comes back
        // once the pointer has left and returned) and when the button is
        // hidden under the pointer.
        function test_tooltipGoes_data() {
            return [
                { tag: "pointer leaves", how: "leave" },
                { tag: "pressed", how: "press" },
                { tag: "hidden", how: "hide" }
            ]
        }
        function test_tooltipGoes(data) {
            const button = createTemporaryObject(tipComponent, top)
            mouseMove(button, button.width / 2, button.height / 2)
            tryVerify(() => button.toolTipItem !== null)
            const tip = button.toolTipItem
            tryCompare(tip, "visible", true)
            if (data.how === "leave") {
                mouseMove(top, 5, 5)
            } else if (data.how === "press") {
                mouseClick(button)
                // The pointer has not moved.
                mouseMove(button, button.width / 2 + 1, button.height / 2)
            } else {
                button.visible = false
            }
            tryCompare(tip, "visible", false)
            if (data.how === "press") {
                verify(button.hovered)
                mouseMove(top, 5, 5)
                mouseMove(button, button.width / 2, button.height / 2)
                tryCompare(tip, "visible", true)
            }
        }

        // The tooltip goes at once when the pointer leaves its button: a
        // click right after on what lay under it reaches that. (The style's
        // tooltip faded out for half a second and took the clicks on its
        // place meanwhile: the playlists tab's create button did not open
        // its dialog when clicked soon after the pointer left a button whose
        // tooltip lay over it.)
        function test_clickWhereALeavingTooltipWas_data() {
            return [
                { tag: "desktop theme", theme: {} },
                { tag: "phone theme", theme: { mobile: true } }
            ]
        }
        function test_clickWhereALeavingTooltipWas(data) {
            TestThemes.use(data.theme)
            const page = createTemporaryObject(tipOverPageComponent, top)
            const button = page.button
            mouseMove(button, button.width / 2, button.height / 2)
            tryVerify(() => button.toolTipItem !== null)
            const tip = button.toolTipItem
            tryCompare(tip, "opened", true)
            // A point of the tooltip beside the button.
            const at = tip.contentItem.mapToItem(page, tip.contentItem.width / 2, tip.contentItem.height / 2)
            verify(!button.contains(button.mapFromItem(page, at.x, at.y)), "the tooltip lies on its button")
            mouseMove(page, at.x, at.y)
            mouseClick(page, at.x, at.y)
            compare(page.pageClicks, 1)
            compare(tip.visible, false)
        }
    }
}
