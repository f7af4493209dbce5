import QtQuick
import QtQuick.Shapes
import Sonarell.Layouts
import Sonarell.Utils

// The seek bar: the played part is a sine wave that travels left while music
// plays and flattens while paused or dragged; the rest is a thin line; an
// upright bar marks the position. Pressing, dragging sideways and releasing
// reports the new position once, on release, through changed(position). A
// drag that goes up or down first, or a lost grab, reports nothing; with no
// known length (max 0) or no width, input is ignored.
Item {
    id: root

    property real value: 0
    property real max: 0
    property bool paused: false
    property real amplitude: 7 / 3

    // Colours and thickness; the defaults follow the theme's generation.
    readonly property bool material3: Layouts.theme.materialStandard >= 3
    property color activeColor: Layouts.theme.colorScheme.primary
    property color inactiveColor: Layouts.withOpacity(Layouts.theme.colorScheme.primary, material3 ? 0.38 : 0.24)
    property color thumbColor: Layouts.theme.colorScheme.primary
    property real trackThickness: 2.5

    // The new position, in the unit of value and max.
    signal changed(real position)

    // The position under the pointer while pressed; dragging tells it is set.
    property bool dragging: false
    property real dragValue: 0
    readonly property bool running: !paused && !dragging
    readonly property real fraction: SinePainter.fraction(value, max, dragging, dragValue)
    readonly property alias pointerArea: pointer
    // The amplitude drawn now: animates between amplitude and 0.
    property real shownAmplitude: running ? amplitude : 0
    Behavior on shownAmplitude {
        NumberAnimation { duration: 200; easing.type: Easing.InOutQuad }
    }
    // Drawn in a window that is shown and not minimised (a minimised window
    // draws nothing, so the wave does not move there).
    readonly property bool windowShown: Window.window !== null && Window.window.visible
                                        && Window.visibility !== Window.Minimized
                                        && Window.visibility !== Window.Hidden
    readonly property bool waveShown: visible && windowShown && shownAmplitude > 0 && fraction > 0 && width > 0
    // One wavelength at the amplitude drawn now, shared by every tile.
    readonly property var wavePath: SinePainter.path(1.12, shownAmplitude, 28, 28)
    // How far the wave has travelled within one wavelength, in whole pixels.
    // It moves one pixel every 2600 / 28 ms (a wavelength every 2.6 s) with
    // the steps of StepClock: the wave asks for a frame only when it has
    // moved a pixel, and other motions on that clock (the now-playing
    // background) move in the same frame.
    property int phase: 0
    readonly property real wavelength: 28
    // The played width, in whole pixels: a position tick that moves the
    // thumb less than a pixel changes nothing on screen.
    readonly property real playedWidth: Math.round(width * fraction)
    property bool holdsClock: false

    function travel() {
        if (waveShown)
            phase = StepClock.step % wavelength
    }
    function holdClock(on) {
        if (on === holdsClock)
            return
        holdsClock = on
        if (on)
            StepClock.hold()
        else
            StepClock.release()
    }
    onWaveShownChanged: {
        holdClock(waveShown)
        travel()
    }
    Component.onCompleted: {
        holdClock(waveShown)
        travel()
    }
    Component.onDestruction: holdClock(false)
    Connections {
        target: StepClock
        enabled: root.waveShown
        function onStepChanged() { root.travel() }
    }

    implicitHeight: 28
    implicitWidth: 200

    // The played part: the wave strip, clipped to the played fraction.
    Item {
        id: clipper
        objectName: "waveClip"
        anchors.verticalCenter: parent.verticalCenter
        width: root.playedWidth
        height: 28
        clip: true
        // A clip of no width clips nothing: nothing played, no wave.
        visible: width > 0

        Row {
            id: strip
            objectName: "waveStrip"
            x: -root.phase
            Repeater {
                model: Math.ceil(root.width / 28) + 2
                Shape {
                    width: 28
                    height: 28
                    ShapePath {
                        strokeColor: root.activeColor
                        strokeWidth: root.trackThickness
                        fillColor: "transparent"
                        capStyle: ShapePath.FlatCap
                        PathPolyline { path: root.wavePath }
                    }
                }
            }
        }
    }

    // The unplayed part.
    Rectangle {
        objectName: "flatLine"
        anchors.verticalCenter: parent.verticalCenter
        x: root.playedWidth - 3
        width: Math.max(0, root.width - x)
        height: root.trackThickness
        color: root.inactiveColor
    }

    // The position.
    Rectangle {
        objectName: "thumb"
        anchors.verticalCenter: parent.verticalCenter
        x: Math.max(0, root.playedWidth - 6)
        width: 6
        height: 16.8
        radius: 3
        color: root.thumbColor
    }

    // A press shows the position under it at once. A drag that first goes
    // sideways past the drag distance moves it and keeps the pointer from
    // the page; one that first goes up or down is left to the page (or the
    // sheet) around the bar, which may take it over: the position goes back
    // and nothing is reported. Letting go otherwise reports the position.
    MouseArea {
        id: pointer
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        preventStealing: sideways
        // Sideways past the drag distance: the bar's drag.
        property bool sideways: false
        // Up or down first: the page's drag, not the bar's.
        property bool leftToPage: false
        property point pressPoint: Qt.point(0, 0)
        readonly property real distance: Math.max(1, Qt.styleHints.startDragDistance)

        function follow(x) {
            const position = SinePainter.positionAt(x, root.width, root.max)
            if (position === undefined)
                return false
            root.dragValue = x / root.width * root.max
            root.dragging = true
            return true
        }
        onPressed: mouse => {
            sideways = false
            leftToPage = false
            pressPoint = Qt.point(mouse.x, mouse.y)
            mouse.accepted = follow(mouse.x)
        }
        onPositionChanged: mouse => {
            if (!root.dragging || leftToPage)
                return
            if (!sideways) {
                const dx = Math.abs(mouse.x - pressPoint.x)
                const dy = Math.abs(mouse.y - pressPoint.y)
                if (dy > distance && dy >= dx) {
                    leftToPage = true
                    root.dragging = false
                    return
                }
                if (dx <= distance)
                    return
                sideways = true
            }
            follow(mouse.x)
        }
        onReleased: mouse => {
            sideways = false
            if (!root.dragging)
                return
            root.dragging = false
            const position = SinePainter.positionAt(mouse.x, root.width, root.max)
            if (position !== undefined)
                root.changed(position)
        }
        onCanceled: {
            sideways = false
            root.dragging = false
        }
    }
}
