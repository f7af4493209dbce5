import QtQuick
import QtQuick.Controls
import Sonarell.Layouts
import Sonarell.Utils

// A horizontal slider (`value`) or range slider (`values`: [start, end]) that
// also answers the mouse wheel. changed(value) comes only from the user's
// moves, never from a new `value`: a player that updates the value must not
// be told to seek to it again. A value outside min..max shows at the nearest
// end and is left as it is. `interactive: false` disables dragging; the
// wheel still reaches scrollUp()/scrollDown() then. With neither `value` nor
// `values` it takes no space.
//
// The pointer moves the slider only by a tap or a drag that goes sideways
// first: a drag that goes up or down first is left to the page around it
// (which scrolls), and the slider stays as it was.
Item {
    id: root

    property real min: 0
    property real max: 1
    property var value: undefined
    property var values: undefined
    // The distance between labelled values; 0 for none.
    property real interval: 0
    property real stepSize: 0
    property bool showLabels: false
    property bool interactive: true
    // In a scrolling page (the settings): the wheel scrolls the page, and
    // reaches the slider only while the slider has the keyboard focus (a
    // click or Tab gives it). Elsewhere the wheel always reaches it.
    property bool wheelNeedsFocus: false
    readonly property bool wheelActive: !empty && (!wheelNeedsFocus || (slider !== null && slider.activeFocus))
    // Turns a label value into its text; none shows the number.
    property var labelFormatter: null

    // A move of the user: the new value, or [start, end] for a range.
    signal changed(var value)
    // The wheel turned away from the user / towards the user, one notch each.
    signal scrollUp()
    signal scrollDown()

    // A slider theme over the surrounding theme's colours: an object with
    // any of activeTrackColor, disabledActiveTrackColor, thumbColor,
    // disabledThumbColor, inactiveTrackColor, disabledInactiveTrackColor and
    // overlayColor; an absent or invalid colour leaves the theme's in place.
    property var sliderTheme: null

    // What the pointer set, shown until a new `value` (`values`) arrives.
    property var held: undefined

    onValueChanged: held = undefined
    onValuesChanged: held = undefined

    readonly property bool single: value !== undefined && value !== null
    readonly property bool range: !single && values !== undefined && values !== null && values.length === 2
    readonly property bool empty: !single && !range
    readonly property alias slider: sliderLoader.item
    readonly property color activeColor: themed("activeTrackColor", Layouts.theme.colorScheme.primary)
    readonly property color inactiveColor: themed("inactiveTrackColor",
                                                  Layouts.withOpacity(Layouts.theme.colorScheme.primary, 0.24))
    readonly property color disabledColor: themed("disabledActiveTrackColor",
                                                  Layouts.withOpacity(Layouts.theme.colorScheme.onSurface, 0.38))
    readonly property color disabledInactiveColor: themed("disabledInactiveTrackColor", inactiveColor)
    readonly property color thumbColor: themed("thumbColor", activeColor)
    readonly property color disabledThumbColor: themed("disabledThumbColor", disabledColor)
    // The halo around the thumb while it is hovered or pressed.
    readonly property color overlayColor: themed("overlayColor", Layouts.withOpacity(activeColor, 0.12))

    // The slider theme's colour of that name, else the fallback.
    function themed(name, fallback) {
        const color = sliderTheme ? sliderTheme[name] : undefined
        return color === undefined || color === null ? fallback : Rendering.colorOr(color, fallback)
    }

    function clamped(v) {
        const low = Math.min(min, max), high = Math.max(min, max)
        return Math.max(low, Math.min(high, Number(v)))
    }

    function labelText(v) {
        return typeof labelFormatter === "function" ? String(labelFormatter(v)) : String(v)
    }

    implicitWidth: empty ? 0 : 200
    implicitHeight: empty ? 0 : (showLabels && interval > 0 ? 48 : 32)

    WheelSteps {
        id: steps
    }

    WheelHandler {
        objectName: "sliderWheel"
        target: null
        enabled: root.wheelActive
        acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
        onWheel: (event) => {
            let count = steps.add(event.angleDelta.y)
            for (; count > 0; --count)
                root.scrollUp()
            for (; count < 0; ++count)
                root.scrollDown()
            // The slider took this turn of the wheel: the page under it
            // does not scroll as well.
            event.accepted = true
        }
    }

    HoverHandler {
        enabled: !root.empty
        cursorShape: root.interactive ? Qt.PointingHandCursor : Qt.ForbiddenCursor
    }

    Loader {
        id: sliderLoader
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 32
        sourceComponent: root.single ? singleSlider : root.range ? rangeSlider : null
    }

    // The pointer over the track. A press only waits: a drag that first
    // goes sideways past the drag distance moves the value under the pointer
    // and keeps the pointer from the page; one that first goes up or down
    // lets the page around take it over (nothing changes here); a release
    // that moved less than the drag distance sets the value at the tap.
    MouseArea {
        id: input
        objectName: "sliderInput"
        anchors.fill: sliderLoader
        z: 1
        enabled: root.interactive && !root.empty && root.slider !== null
        preventStealing: moving
        // Sideways past the drag distance: the value follows the pointer.
        property bool moving: false
        // Up or down first: the page's drag, not this slider's.
        property bool leftToPage: false
        property point pressPoint: Qt.point(0, 0)
        // The range slider's handle being moved: 0 the first, 1 the second.
        property int handle: 0
        readonly property real distance: Math.max(1, Qt.styleHints.startDragDistance)

        // The slider's value at x (in this area), snapped to the step.
        function valueAt(x) {
            const s = root.slider
            const width = Math.max(1, s.availableWidth)
            const position = Math.max(0, Math.min(1, (x - s.leftPadding) / width))
            let v = root.min + (root.max - root.min) * position
            if (root.stepSize > 0)
                v = root.min + Math.round((v - root.min) / root.stepSize) * root.stepSize
            return root.clamped(v)
        }
        function setAt(x) {
            const v = valueAt(x)
            if (root.single) {
                if (root.slider.value === v)
                    return
                root.held = v
                root.changed(v)
                return
            }
            const s = root.slider
            const pair = [s.first.value, s.second.value]
            if (handle === 0)
                pair[0] = Math.min(v, pair[1])
            else
                pair[1] = Math.max(v, pair[0])
            if (pair[0] === s.first.value && pair[1] === s.second.value)
                return
            root.held = pair
            root.changed(pair)
        }

        // The slider shows itself pressed (and tells its `pressed` to those
        // who store a value when it is let go) while the pointer moves it.
        function press(down) {
            const s = root.slider
            if (root.single)
                s.pressed = down
            else if (handle === 0)
                s.first.pressed = down
            else
                s.second.pressed = down
        }

        onPressed: (mouse) => {
            moving = false
            leftToPage = false
            pressPoint = Qt.point(mouse.x, mouse.y)
            const s = root.slider
            if (s.focusPolicy & Qt.ClickFocus)
                s.forceActiveFocus(Qt.MouseFocusReason)
            if (root.range) {
                const v = valueAt(mouse.x)
                handle = Math.abs(v - s.first.value) <= Math.abs(v - s.second.value) ? 0 : 1
                if (s.first.value === s.second.value)
                    handle = v > s.second.value ? 1 : 0
            }
        }
        onPositionChanged: (mouse) => {
            if (leftToPage)
                return
            if (!moving) {
                const dx = Math.abs(mouse.x - pressPoint.x)
                const dy = Math.abs(mouse.y - pressPoint.y)
                if (dy > distance && dy >= dx) {
                    leftToPage = true
                    return
                }
                if (dx <= distance)
                    return
                moving = true
                press(true)
            }
            setAt(mouse.x)
        }
        onReleased: (mouse) => {
            if (!moving && !leftToPage) {
                press(true)
                setAt(mouse.x)
            }
            moving = false
            if (!leftToPage)
                press(false)
        }
        onCanceled: {
            if (moving)
                press(false)
            moving = false
            leftToPage = false
        }
    }

    // Value labels on the ticks, the end ones inside the track.
    Repeater {
        model: root.showLabels && root.interval > 0 && !root.empty
            ? Math.floor(Math.abs(root.max - root.min) / root.interval + 1e-9) + 1 : 0

        Text {
            required property int index
            readonly property real tick: root.min + index * root.interval * (root.max >= root.min ? 1 : -1)
            readonly property real fraction: root.max === root.min ? 0 : (tick - root.min) / (root.max - root.min)
            y: 34
            x: Math.max(0, Math.min(root.width - width, 8 + fraction * (root.width - 16) - width / 2))
            text: root.labelText(tick)
            textFormat: Text.PlainText
            font: Layouts.theme.textTheme.bodySmall.font
            color: Layouts.theme.colorScheme.onSurfaceVariant
        }
    }

    component Track: Item {
        property real from: 0
        property real to: 0
        property bool enabled: true
        implicitHeight: 4

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            height: 2
            radius: 1
            color: parent.enabled ? root.inactiveColor : root.disabledInactiveColor
        }
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            x: parent.width * parent.from
            width: parent.width * (parent.to - parent.from)
            height: 4
            radius: 2
            color: parent.enabled ? root.activeColor : root.disabledColor
        }
    }

    component Thumb: Item {
        property bool pressed: false
        property bool hovered: false
        property bool enabled: true
        width: 24
        height: 24

        Rectangle {
            anchors.centerIn: parent
            width: 24
            height: 24
            radius: 12
            color: root.overlayColor
            visible: parent.pressed || parent.hovered
        }
        Rectangle {
            anchors.centerIn: parent
            width: 12
            height: 12
            radius: 6
            color: parent.enabled ? root.thumbColor : root.disabledThumbColor
        }
    }

    Component {
        id: singleSlider

        Slider {
            id: control
            from: root.min
            to: root.max
            value: root.held !== undefined ? root.held : root.clamped(root.value)
            stepSize: root.stepSize
            snapMode: root.stepSize > 0 ? Slider.SnapAlways : Slider.NoSnap
            enabled: root.interactive
            focusPolicy: root.wheelNeedsFocus ? Qt.StrongFocus : Qt.NoFocus
            wheelEnabled: false
            padding: 6
            onMoved: root.changed(control.value)

            background: Track {
                x: control.leftPadding
                y: control.topPadding + control.availableHeight / 2 - height / 2
                width: control.availableWidth
                from: 0
                to: control.visualPosition
                enabled: control.enabled
            }
            handle: Thumb {
                x: control.leftPadding + control.visualPosition * control.availableWidth - width / 2
                y: control.topPadding + control.availableHeight / 2 - height / 2
                pressed: control.pressed
                hovered: control.hovered
                enabled: control.enabled
            }
        }
    }

    Component {
        id: rangeSlider

        RangeSlider {
            id: control
            from: root.min
            to: root.max
            first.value: root.held !== undefined ? root.held[0] : root.clamped(root.values[0])
            second.value: root.held !== undefined ? root.held[1] : root.clamped(root.values[1])
            stepSize: root.stepSize
            snapMode: root.stepSize > 0 ? RangeSlider.SnapAlways : RangeSlider.NoSnap
            enabled: root.interactive
            focusPolicy: root.wheelNeedsFocus ? Qt.StrongFocus : Qt.NoFocus
            wheelEnabled: false
            padding: 6
            first.onMoved: root.changed([control.first.value, control.second.value])
            second.onMoved: root.changed([control.first.value, control.second.value])

            background: Track {
                x: control.leftPadding
                y: control.topPadding + control.availableHeight / 2 - height / 2
                width: control.availableWidth
                from: control.first.visualPosition
                to: control.second.visualPosition
                enabled: control.enabled
            }
            first.handle: Thumb {
                x: control.leftPadding + control.first.visualPosition * control.availableWidth - width / 2
                y: control.topPadding + control.availableHeight / 2 - height / 2
                pressed: control.first.pressed
                hovered: control.first.hovered
                enabled: control.enabled
            }
            second.handle: Thumb {
                x: control.leftPadding + control.second.visualPosition * control.availableWidth - width / 2
                y: control.topPadding + control.availableHeight / 2 - height / 2
                pressed: control.second.pressed
                hovered: control.second.hovered
                enabled: control.enabled
            }
        }
    }
}
