import QtQuick

import Sonarell.Layouts
import Sonarell.Utils

// A bottom sheet at the foot of its parent that grows from a small minimum
// height to a maximum height and back: dragged, tapped (grows) or asked
// through animateToHeight(). It does not decide what it shows: its children
// read `percentage` (0 at the minimum, 1 at the maximum) and fade or move
// themselves by it.
//
// A drag follows the pointer within the two limits. When it is let go, the
// sheet goes to the maximum or the minimum by SheetRules.miniPlayerRelease:
// the fewer pointer moves the drag took, the quicker it counts and the less
// of the way it must carry the sheet. At rest the sheet keeps to its end:
// when the limits change (the window is resized) it follows them.
Item {
    id: root
    objectName: "miniPlayer"

    property real minHeight: 64
    property real maxHeight: parent ? parent.height : 0
    // The blur of the sheet's shadow.
    property real elevation: 8
    property int duration: 300
    // The surface's colour.
    property color color: Layouts.theme.scaffoldBackgroundColor
    // False while something over the sheet (the queue panel) has the
    // pointer: the sheet then neither moves nor grows.
    property bool dragEnabled: true

    // The height that drags and animations move.
    property real dragHeight: minHeight
    // The height shown: the drag height within the limits.
    readonly property real shownHeight: Math.max(minHeight, Math.min(maxHeight, dragHeight))
    readonly property real percentage: SheetRules.miniPlayerPercentage(shownHeight, minHeight, maxHeight)
    // The end the sheet rests at ("min" or "max"); empty while it is dragged
    // or animated.
    property string rest: "min"
    readonly property bool animating: heightAnimation.running
    readonly property bool dragging: drag.active
    readonly property alias surface: surface
    default property alias content: surface.data

    // Grows the sheet ("max") or shrinks it ("min"). Every call starts an
    // animation, also one that repeats the previous request; the newest
    // target wins.
    function animateToHeight(state) {
        const target = state === "max" ? maxHeight : minHeight
        heightAnimation.stop()
        rest = ""
        heightAnimation.targetState = state
        heightAnimation.from = dragHeight
        heightAnimation.to = target
        if (duration <= 0 || dragHeight === target) {
            dragHeight = target
            rest = state
            return
        }
        heightAnimation.duration = duration
        heightAnimation.start()
    }

    function followLimits() {
        if (rest === "max")
            dragHeight = maxHeight
        else if (rest === "min")
            dragHeight = minHeight
    }
    onMaxHeightChanged: followLimits()
    onMinHeightChanged: followLimits()

    anchors.bottom: parent ? parent.bottom : undefined
    width: parent ? parent.width : 0
    height: maxHeight

    NumberAnimation {
        id: heightAnimation
        property string targetState: "min"
        target: root
        property: "dragHeight"
        easing.type: Easing.BezierSpline
        easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1]
        onFinished: {
            root.rest = targetState
            root.followLimits()
        }
    }

    // The shadow above the sheet, black at 45 % fading out over the
    // elevation.
    Rectangle {
        x: 0
        y: root.height - root.shownHeight - height + 4
        width: root.width
        height: root.elevation
        visible: root.elevation > 0 && root.shownHeight < root.height
        gradient: Gradient {
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: 1; color: Layouts.withOpacity("black", 0.45) }
        }
    }

    // The sheet: a tap grows it (a tap on a grown sheet does nothing here),
    // a drag moves it. Both sit under the content: a press that a button of
    // the content takes stays that button's.
    //
    // A press on the sheet is the sheet's alone: the tap takes it as its
    // own at once (the drag may take it over), so that no tap or drag of
    // the pages under the sheet sees it; a tap or drag that watched it from
    // there would open the row under the bar, or scroll its page.
    Rectangle {
        id: sheet
        objectName: "miniPlayerSheet"
        y: root.height - root.shownHeight
        width: root.width
        height: root.shownHeight
        color: root.color
        clip: true

        TapHandler {
            objectName: "miniPlayerTap"
            enabled: root.dragEnabled
            gesturePolicy: TapHandler.WithinBounds
            onTapped: if (root.dragHeight !== root.maxHeight) root.animateToHeight("max")
        }

        DragHandler {
            id: drag
            target: null
            enabled: root.dragEnabled || active
            xAxis.enabled: false
            property real startHeight: 0
            // The pointer moves of the current drag.
            property int updates: 0
            // Where the pointer was at the last step, in the window (the
            // sheet moves under it).
            property point previous: Qt.point(0, 0)
            onActiveChanged: {
                if (active) {
                    heightAnimation.stop()
                    root.rest = ""
                    startHeight = root.shownHeight
                    previous = centroid.scenePressPosition
                    root.dragHeight = startHeight
                    updates = 0
                    return
                }
                const toMax = SheetRules.miniPlayerReleaseToMax(startHeight, root.dragHeight, root.minHeight,
                                                                root.maxHeight, updates)
                root.animateToHeight(toMax ? "max" : "min")
            }
            onCentroidChanged: {
                if (!active)
                    return
                const position = centroid.scenePosition
                if (position.x === previous.x && position.y === previous.y)
                    return
                ++updates
                // Kept within the limits at every step, so that the way
                // back from beyond a limit moves the sheet at once.
                root.dragHeight = Math.max(root.minHeight,
                                           Math.min(root.maxHeight, root.dragHeight - (position.y - previous.y)))
                previous = position
            }
        }

        Item {
            id: surface
            anchors.fill: parent
        }
    }
}
