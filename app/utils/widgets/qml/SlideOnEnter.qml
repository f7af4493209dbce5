import QtQuick
import Sonarell.Layouts

// A full-window wrapper that slides its content up into place when shown. A
// tap outside the content asks `pop` to leave the current route; only when
// the route was really popped does the content slide down again, and only
// once: a refused pop leaves everything in place and answering.
Item {
    id: root

    // The content, placed by the caller inside this full-window area.
    default property alias content: holder.data
    // Leaves the current route; answers whether it was popped. Unset: the
    // toolkit's pop is asked and taken as done.
    property var pop: null

    readonly property int duration: Layouts.theme.hasAnimationDuration ? Layouts.theme.animationDuration.medium : 0
    // The slide, as a fraction of the window's height: 1 below, 0 in place.
    property real offset: 1
    readonly property bool leaving: state === "leaving"
    readonly property alias tapLayer: tapLayer

    anchors.fill: parent

    Behavior on offset {
        enabled: root.duration > 0
        NumberAnimation { duration: root.duration; easing.type: Easing.InOutQuad }
    }

    // Slide in on the next turn of the event loop.
    Timer {
        interval: 0
        running: true
        onTriggered: if (!root.leaving) root.offset = 0
    }

    function leave() {
        if (leaving)
            return
        const popped = typeof pop === "function" ? pop() === true : (Layouts.pop(), true)
        if (!popped)
            return
        state = "leaving"
        offset = 1
    }

    Item {
        id: stack
        width: root.width
        height: root.height
        y: root.offset * root.height

        MouseArea {
            id: tapLayer
            objectName: "slideOnEnterTapLayer"
            anchors.fill: parent
            enabled: !root.leaving
            onClicked: root.leave()
        }
        Item {
            id: holder
            anchors.fill: parent
        }
    }
}
