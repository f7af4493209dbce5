import QtQuick
import QtQuick.Controls

import Sonarell.Layouts
import Sonarell.Utils

// A card that rises from the bottom of its parent: closed it shows the
// collapsed view at its minimum height; dragged or flung up it grows to its
// maximum height and shows the full content, a scrollable list. A dimming
// backdrop and a small close button fade in with it.
//
// While the panel is fully open, vertical drags go to the list inside it,
// until the list is at its top and the user drags down again: then the drag
// moves the panel once more. The full content's item names its list as
// `list` (a Flickable); the panel sets it interactive while scrolling is
// enabled. When the panel first reaches fully open, the list jumps so that
// the row after the current item (`jumpOffset()`) is at the top.
Item {
    id: root
    objectName: "slidingUpPanel"

    property real minHeight: 0
    property real maxHeight: 0
    property real radius: 0
    property color color: "transparent"
    property real margin: 16
    property color backdropColor: "black"
    property real backdropOpacity: 0.5
    // The full content (its item has `list`, and gets `panel`) and the
    // collapsed view (gets `panel`).
    property Component panelContent: null
    property Component collapsedContent: null
    // The list offset of the first full opening; none: no jump.
    property var jumpOffset: null
    property int duration: 300

    // 0 closed .. 1 open.
    property real position: 0
    // While true, vertical drags scroll the list instead of moving the panel.
    property bool scrollingEnabled: false
    // While false (a row is dragged), only scrollingEnabledAllowed() writes
    // the flag.
    property bool handOverAllowed: true
    // The list has been scrolled to the current item since the panel was
    // last closed.
    property bool jumped: false

    readonly property real range: maxHeight - minHeight
    readonly property bool animating: positionAnimation.running
    readonly property bool isPanelOpen: position === 1
    // While a pointer is pressed on the card or the backdrop.
    readonly property bool pointerActive: pointer.active || backdropArea.pressed
    readonly property var list: full.item ? full.item.list : null
    readonly property alias card: card
    readonly property alias backdrop: backdrop
    readonly property alias closeButton: closeButton
    readonly property alias fullView: full
    readonly property alias collapsedView: collapsed

    function setScrollingEnabled(enabled) {
        if (handOverAllowed)
            scrollingEnabled = enabled
    }

    // A queue row's drag starts (false) or ends (true): while it lasts the
    // panel stays where it is; afterwards the list scrolls only when the
    // panel is fully open.
    function scrollingEnabledAllowed(allowed) {
        handOverAllowed = allowed
        scrollingEnabled = allowed ? position === 1 : true
    }

    function animateTo(target, velocity) {
        positionAnimation.stop()
        const distance = Math.abs(target - position)
        if (distance === 0 || duration <= 0) {
            position = target
            return
        }
        // A fling keeps its speed (positions per second), at most the
        // full duration.
        const speed = Math.abs(velocity || 0)
        const ms = speed > 0 ? Math.min(duration, 1000 * distance / speed) : duration * distance
        positionAnimation.to = target
        positionAnimation.duration = Math.max(1, ms)
        positionAnimation.start()
    }

    function open() {
        setScrollingEnabled(true)
        animateTo(1, 1)
    }

    function close() {
        setScrollingEnabled(false)
        animateTo(0, 1)
    }

    function fling(velocity) {
        animateTo(velocity > 0 ? 1 : 0, velocity)
    }

    // A pointer move of dy pixels (positive downwards) over the card.
    function pointerMoved(dy) {
        if (!scrollingEnabled)
            position = SheetRules.panelDragged(position, dy, range)
        const l = list
        if (position === 1 && l && l.contentY <= l.originY)
            setScrollingEnabled(dy < 0)
    }

    // The pointer left the card at vy px/s (positive downwards).
    function pointerReleased(vy) {
        const release = SheetRules.panelRelease(position, animating, scrollingEnabled, vy, range)
        if (release.kind === "fling")
            fling(release.velocity)
        else if (release.kind === "open")
            animateTo(1, 0)
        else if (release.kind === "close")
            animateTo(0, 0)
    }

    function jump() {
        const l = list
        if (!l || jumpOffset === null || jumpOffset === undefined)
            return
        const offset = typeof jumpOffset === "function" ? jumpOffset(l) : jumpOffset
        l.contentY = l.originY + offset
    }

    onPositionChanged: {
        if (position === 0) {
            jumped = false
        } else if (position === 1) {
            setScrollingEnabled(true)
            if (!jumped) {
                jumped = true
                jump()
            }
        } else {
            setScrollingEnabled(false)
        }
    }

    NumberAnimation {
        id: positionAnimation
        target: root
        property: "position"
        easing.type: Easing.OutCubic
        // Ends exactly at its end: "open" means a position of exactly 1.
        onFinished: root.position = to
    }

    // The backdrop: a tap, or a drag let go downwards, closes the panel.
    Rectangle {
        id: backdrop
        objectName: "panelBackdrop"
        anchors.fill: parent
        color: root.backdropColor
        opacity: root.position * root.backdropOpacity
        visible: root.position > 0

        // Takes every press, so that nothing under the backdrop moves.
        MouseArea {
            id: backdropArea
            anchors.fill: parent
            property real lastY: 0
            property real lastTime: 0
            property real velocityY: 0
            property bool moved: false
            onPressed: (mouse) => {
                lastY = mouse.y
                lastTime = Date.now()
                velocityY = 0
                moved = false
            }
            onPositionChanged: (mouse) => {
                const now = Date.now()
                if (now > lastTime)
                    velocityY = (mouse.y - lastY) * 1000 / (now - lastTime)
                if (Math.abs(mouse.y - lastY) > 0)
                    moved = true
                lastY = mouse.y
                lastTime = now
            }
            // A tap, or a drag let go while moving down, closes the panel.
            onReleased: if (!moved || velocityY > 0) root.close()
        }
    }

    RoundButton {
        id: closeButton
        objectName: "panelCloseButton"
        anchors.horizontalCenter: parent.horizontalCenter
        y: WindowInsets.top + 16
        width: 40
        height: 40
        padding: 0
        visible: root.position > 0
        opacity: root.position
        focusPolicy: Qt.NoFocus
        background: Rectangle {
            radius: 20
            color: Rendering.colorOr(root.color, Layouts.theme.colorScheme.surface)
        }
        contentItem: Text {
            text: "close"
            font.family: "Material Icons"
            font.pixelSize: 24
            color: Layouts.theme.colorScheme.onSurface
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        onClicked: root.close()
    }

    // The card, its shadow and its content, clipped to its height.
    Rectangle {
        anchors.fill: card
        anchors.margins: -4
        radius: root.radius + 4
        color: "transparent"
        border.width: 4
        border.color: Layouts.withOpacity("black", 0.06)
    }
    Rectangle {
        id: card
        objectName: "panelCard"
        x: root.margin
        width: Math.max(0, root.width - 2 * root.margin)
        height: root.position * root.range + root.minHeight
        anchors.bottom: parent.bottom
        color: root.color
        radius: root.radius
        clip: true

        // Takes the presses the content leaves, so that nothing under the
        // card sees them.
        MouseArea {
            anchors.fill: parent
        }

        Loader {
            id: full
            objectName: "panelFull"
            width: parent.width
            height: root.maxHeight
            // Closed, the collapsed view covers the whole card: the full
            // content beneath it is not drawn (nor its animations run).
            visible: !(root.position === 0 && collapsed.visible && collapsed.status === Loader.Ready)
            sourceComponent: root.panelContent
            onLoaded: item.panel = root
        }
        Binding {
            target: root.list
            when: root.list !== null
            property: "interactive"
            value: root.scrollingEnabled
        }
        Connections {
            target: root.list
            // A scroll of the list by the user enables its scrolling.
            function onMovementStarted() { if (!root.scrollingEnabled) root.setScrollingEnabled(true) }
        }

        Loader {
            id: collapsed
            objectName: "panelCollapsed"
            width: parent.width
            height: root.minHeight
            visible: root.position !== 1 && !root.jumped
            active: root.collapsedContent !== null
            sourceComponent: root.collapsedContent
            onLoaded: item.panel = root
        }

        // Watches every pointer over the card without taking part in the
        // gestures, so that the list inside still receives its own.
        Item {
            anchors.fill: parent
            PointHandler {
                id: pointer
                property real lastY: 0
                property real velocityY: 0
                property real lastMove: 0
                onActiveChanged: {
                    if (active) {
                        positionAnimation.stop()
                        lastY = point.scenePosition.y
                        velocityY = 0
                    } else {
                        // A pointer held still before it was let go has no
                        // speed.
                        root.pointerReleased(Date.now() - lastMove > 250 ? 0 : velocityY)
                    }
                }
                onPointChanged: {
                    if (!active)
                        return
                    const y = point.scenePosition.y
                    const dy = y - lastY
                    lastY = y
                    if (dy === 0)
                        return
                    velocityY = point.velocity.y
                    lastMove = Date.now()
                    root.pointerMoved(dy)
                }
            }
        }
    }

    // The system gesture area at the bottom edge (the logical inset; none on
    // a desktop) swallows every press.
    MouseArea {
        anchors.bottom: parent.bottom
        width: parent.width
        height: WindowInsets.bottom
        visible: height > 0
    }
}
