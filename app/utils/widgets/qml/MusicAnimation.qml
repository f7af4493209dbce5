import QtQuick
import Sonarell.Layouts
import Sonarell.Utils

// Three bouncing bars marking the playing item: bottom-aligned, each 4 shares
// of the width with 1-share gaps, periods of 1000, 1250 and 1500 ms. Each bar
// starts from a random point of its cycle, so they never move in step.
// The bars stand still, where they are, while the animation cannot be seen:
// hidden (the rows of the other items carry one too), `shown` false (a row
// scrolled out of its list), or in a window that is hidden or minimised.
Item {
    id: root

    // Whether the owner shows it (a row inside its list's visible area).
    property bool shown: true
    readonly property bool windowShown: Window.window !== null && Window.window.visible
                                        && Window.visibility !== Window.Minimized
                                        && Window.visibility !== Window.Hidden
    readonly property bool moving: shown && visible && windowShown
    readonly property color barColor: Rendering.colorOr(Layouts.theme.iconTheme.color, Layouts.theme.colorScheme.primary)
    readonly property var bars: [bar0, bar1, bar2]

    implicitWidth: 20
    implicitHeight: 20

    // The bounce-out curve.
    function bounceOut(t) {
        if (t < 1 / 2.75)
            return 7.5625 * t * t
        if (t < 2 / 2.75) {
            t -= 1.5 / 2.75
            return 7.5625 * t * t + 0.75
        }
        if (t < 2.5 / 2.75) {
            t -= 2.25 / 2.75
            return 7.5625 * t * t + 0.9375
        }
        t -= 2.625 / 2.75
        return 7.5625 * t * t + 0.984375
    }

    component Bar: Item {
        id: bar
        property int period: 1000
        // Where the cycle starts, in [0, 1).
        property real seed: Math.random()
        property real initialValue: -1
        property real value: 0
        width: root.width * 4 / 14
        height: root.height

        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: parent.height * root.bounceOut(Math.max(0, Math.min(1, bar.value)))
            color: root.barColor
        }

        SequentialAnimation {
            id: cycle
            paused: running && !root.moving
            NumberAnimation {
                id: lead
                target: bar
                property: "value"
                to: 1
            }
            SequentialAnimation {
                loops: Animation.Infinite
                NumberAnimation { target: bar; property: "value"; to: 0; duration: bar.period }
                NumberAnimation { target: bar; property: "value"; to: 1; duration: bar.period }
            }
        }

        Component.onCompleted: {
            value = Math.max(0, Math.min(1, seed))
            initialValue = value
            lead.duration = Math.max(1, (1 - value) * period)
            cycle.start()
        }
    }

    Row {
        anchors.bottom: parent.bottom
        spacing: root.width / 14

        Bar { id: bar0; period: 1000 }
        Bar { id: bar1; period: 1250 }
        Bar { id: bar2; period: 1500 }
    }
}
