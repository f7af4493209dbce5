import QtQuick
import QtTest
import Sonarell.Utils
import UtilsTest

Item {
    id: root
    width: 400
    height: 400

    property int taps: 0
    property int edits: 0

    HoverActions {
        id: actions
        x: 50
        y: 50
        width: 300
        height: 300
        actions: [
            { tooltip: "Remove", icon: "delete", onTap: () => root.taps++ },
            { tooltip: "Edit", icon: "edit", onTap: () => root.edits++ },
        ]

        Rectangle {
            width: 300
            height: 300
            color: "gray"
        }
    }

    HoverActions {
        id: empty
        x: 0
        y: 0
        width: 10
        height: 10
    }

    ScaleOnHover {
        id: scaled
        x: 360
        y: 0
        width: 40
        height: 40
        Rectangle { width: 40; height: 40; color: "red" }
    }

    TestCase {
        name: "HoverActions"
        when: windowShown

        function init() {
            TestHost.useTheme(0, 2, 0, 0)
            root.taps = 0
            root.edits = 0
            mouseMove(root, 5, 395)
            tryCompare(actions, "hovered", false)
        }

        function buttons() {
            const found = []
            const row = actions.actionRow
            for (let i = 0; i < row.children.length; ++i) {
                const loader = row.children[i]
                if (loader.item)
                    found.push(loader.item)
            }
            return found
        }

        // Unseen buttons take no taps; shown ones do.
        function test_hiddenActionsIgnoreTaps() {
            compare(actions.actionRow.opacity, 0)
            verify(!actions.actionRow.enabled)
            const remove = buttons()[0]
            const at = remove.mapToItem(root, remove.width / 2, remove.height / 2)
            // A tap without hovering (touch) reaches nothing under the unseen row.
            touchEvent(root).press(0, root, at.x, at.y).commit()
            touchEvent(root).release(0, root, at.x, at.y).commit()
            compare(root.taps, 0)
            mouseMove(root, at.x, at.y)
            tryCompare(actions, "hovered", true)
            mouseClick(root, at.x, at.y)
            compare(root.taps, 1)
        }

        // Under Material 3 the button under the pointer morphs into the star.
        function test_material3Star() {
            TestHost.useTheme(0, 3, 0, 0)
            const shown = buttons()
            compare(shown.length, 2)
            verify(shown[0].shape !== undefined)
            const first = shown[0].mapToItem(root, 24, 24)
            const second = shown[1].mapToItem(root, 24, 24)
            mouseMove(root, first.x, first.y)
            tryCompare(actions, "hoveredIndex", 0)
            tryCompare(shown[0].shape, "progress", 1)
            compare(shown[1].shape.progress, 0)
            mouseMove(root, second.x, second.y)
            tryCompare(actions, "hoveredIndex", 1)
            tryCompare(shown[1].shape, "progress", 1)
            tryCompare(shown[0].shape, "progress", 0)
            mouseClick(root, second.x, second.y)
            compare(root.edits, 1)
        }

        function test_emptyActionsShowOnlyTheContent() {
            verify(!empty.actionRow.visible)
        }

        function test_scaleOnHover() {
            compare(scaled.contentScale, 1)
            mouseMove(root, 380, 20)
            tryCompare(scaled, "contentScale", 1.05)
            mouseMove(root, 5, 395)
            tryCompare(scaled, "contentScale", 1)
        }
    }
}
