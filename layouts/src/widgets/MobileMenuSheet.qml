import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Sonarell.Layouts

// The mobile item menu: a bottom sheet as tall as its entries (at most half
// of the window at first, three fifths more when dragged up to 0.8), with a
// drag handle under Material 3 in a row of its own above them, which the
// sheet's height counts: every entry shows when it opens. A drag up grows it, then scrolls entries
// that do not fit; a drag down scrolls them back to the first, then shrinks
// it. Below its smallest size a downward drag
// carries the whole sheet down under the finger; let go past half its
// height (or flung down) it is dismissed, else it comes back. That, a tap
// outside it or Escape (the sheet holds the keyboard focus while it is open,
// so the page under it keeps its own) dismiss it (value null); tapping an
// entry closes it with the entry's value.
Popup {
    id: root

    property var entries: []
    property var callback: null

    readonly property var theme: Layouts.theme
    readonly property bool m3: theme.materialStandard === 3
    readonly property real sheetBottomInset: WindowInsets.bottom
    readonly property real windowHeight: parent && parent.Window.window ? parent.Window.window.height : 0
    readonly property var extents: PopupMenuLayout.sheetExtents(entries.length, sheetBottomInset, windowHeight, m3)
    // The drag handle's row above the entries (Material 3).
    readonly property real handleHeight: m3 ? 48 : 0
    // The height the entries' part may take: the window less the handle's
    // row, which the sheet holds on top of that part.
    readonly property real available: Math.max(0, windowHeight - handleHeight)
    // The entries' part as a fraction of the height available to it.
    property real fraction: extents.initial
    property var chosen: null
    property bool _reported: false
    // How far a downward drag has carried the sheet below its place.
    property real pulledDown: 0
    Behavior on pulledDown {
        enabled: !drag.active
        NumberAnimation { duration: 150; easing.type: Easing.OutCubic }
    }

    parent: Overlay.overlay
    x: 0
    y: windowHeight - height + pulledDown
    width: parent ? parent.width : 0
    height: handleHeight + fraction * available
    padding: 0
    modal: true
    dim: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    // A drag step of dy px (down when positive). Up: a sheet pulled below
    // its place comes back, then the sheet grows to its largest size, then
    // the entries scroll. Down: the entries scroll back to the first, then
    // the sheet shrinks to its smallest size, then it is pulled down under
    // the finger. True when the entries scrolled.
    function follow(dy) {
        let rest = Math.abs(dy)
        if (dy < 0) {
            const back = Math.min(rest, pulledDown)
            pulledDown -= back
            rest -= back
            const grow = Math.min(rest, Math.max(0, (extents.maximum - fraction) * available))
            if (grow > 0)
                fraction = Math.min(extents.maximum, fraction + grow / available)
            rest -= grow
            const end = list.originY + Math.max(0, list.contentHeight + list.bottomMargin - list.height)
            const scroll = Math.min(rest, Math.max(0, end - list.contentY))
            if (scroll > 0)
                list.contentY += scroll
            return scroll > 0
        }
        const scroll = Math.min(rest, Math.max(0, list.contentY - list.originY))
        if (scroll > 0)
            list.contentY -= scroll
        rest -= scroll
        const shrink = Math.min(rest, Math.max(0, (fraction - extents.minimum) * available))
        if (shrink > 0)
            fraction = Math.max(extents.minimum, fraction - shrink / available)
        rest -= shrink
        pulledDown += rest
        return scroll > 0
    }

    function choose(value) {
        chosen = value
        close()
    }
    // The item that had the keyboard focus before the sheet took it gets
    // it back (the window's shortcuts, a page's keys), unless something
    // else took it meanwhile.
    property Item focusBefore: null
    onAboutToShow: focusBefore = parent && parent.Window.window ? parent.Window.window.activeFocusItem : null
    onClosed: {
        const window = parent ? parent.Window.window : null
        if (focusBefore && window && (window.activeFocusItem === null || window.activeFocusItem === window.contentItem))
            focusBefore.forceActiveFocus()
        focusBefore = null
        if (_reported)
            return
        _reported = true
        if (typeof callback === "function")
            callback(chosen)
    }

    background: Rectangle {
        objectName: "sheetSurface"
        color: root.theme.bottomSheet.color.a > 0 ? root.theme.bottomSheet.color
             : root.m3 ? root.theme.colorScheme.surface : root.theme.cardColor
        radius: root.m3 ? 28 : 0
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: parent.radius; color: parent.color }
    }

    contentItem: Item {
        Rectangle {
            objectName: "dragHandle"
            visible: root.m3
            anchors.horizontalCenter: parent.horizontalCenter
            y: 22
            width: 32
            height: 4
            radius: 2
            color: Layouts.withOpacity(root.theme.colorScheme.onSurfaceVariant, 0.4)
        }

        // Stops at its ends, with the application's fling.
        DefaultListView {
            id: list
            objectName: "sheetList"
            anchors.fill: parent
            anchors.topMargin: root.handleHeight
            clip: true
            model: root.entries
            bottomMargin: root.sheetBottomInset
            // Entries that fit leave the drags to the sheet.
            interactive: contentHeight + bottomMargin > height
            delegate: ItemDelegate {
                id: entry
                required property var modelData
                required property int index
                objectName: "sheetEntry" + index
                width: list.width
                height: 56
                enabled: modelData.enabled !== false
                contentItem: Row {
                    spacing: 32
                    Text {
                        visible: !!entry.modelData.icon
                        anchors.verticalCenter: parent.verticalCenter
                        text: entry.modelData.icon || ""
                        font.family: "Material Icons"
                        font.pixelSize: 24
                        color: root.theme.iconTheme.color
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: entry.modelData.text || ""
                        textFormat: Text.PlainText
                        font: root.theme.textTheme.bodyLarge.font
                        color: root.theme.textTheme.bodyLarge.color
                    }
                }
                onClicked: root.choose(modelData.value)
            }
        }

        // Under the entries: an entry takes the press (and the tap), this
        // handler watches it passively and takes the drag over once the
        // pointer has moved far enough. Laid over the entries it would take
        // the press from them: a tap would choose nothing.
        Item {
            objectName: "sheetDragArea"
            anchors.fill: parent
            z: -1
            DragHandler {
                id: drag
                target: null
                xAxis.enabled: false
                // Where the pointer was at the last step, measured in the
                // window (the sheet moves under the pointer).
                property real lastY: 0
                // The pointer's last vertical speed, px/s, downwards.
                property real velocityY: 0
                // The last step scrolled the entries.
                property bool scrolled: false
                onActiveChanged: {
                    if (active) {
                        velocityY = 0
                        scrolled = false
                        lastY = centroid.scenePressPosition.y
                        return
                    }
                    // Past half the sheet's height, or flung down: gone.
                    if (root.pulledDown > root.height / 2 || (root.pulledDown > 0 && velocityY > 700)) {
                        root.close()
                        return
                    }
                    root.pulledDown = 0
                    // Entries let go while they scrolled go on with the
                    // pointer's speed.
                    if (scrolled)
                        list.flick(0, velocityY)
                }
                onCentroidChanged: {
                    if (!active || root.available <= 0)
                        return
                    const y = centroid.scenePosition.y
                    if (y === lastY)
                        return
                    velocityY = centroid.velocity.y
                    scrolled = root.follow(y - lastY)
                    lastY = y
                }
            }
        }
    }
}
