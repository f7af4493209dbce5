import QtQuick
import QtQuick.Shapes

// A circular progress ring: an arc of value (0 to 1) drawn with a Shape; an
// undefined value spins a quarter arc instead.
Item {
    id: ring
    objectName: "progressRing"

    property var value: undefined
    property color color: "black"
    property real strokeWidth: 4
    readonly property bool indeterminate: value === undefined || value === null

    implicitWidth: 24
    implicitHeight: 24

    Shape {
        id: shape
        anchors.fill: parent
        layer.enabled: true
        layer.samples: 4

        ShapePath {
            strokeColor: ring.color
            strokeWidth: ring.strokeWidth
            fillColor: "transparent"
            capStyle: ShapePath.FlatCap

            PathAngleArc {
                centerX: ring.width / 2
                centerY: ring.height / 2
                radiusX: (ring.width - ring.strokeWidth) / 2
                radiusY: (ring.height - ring.strokeWidth) / 2
                startAngle: -90
                sweepAngle: ring.indeterminate ? 90 : 360 * Math.max(0, Math.min(1, Number(ring.value)))
            }
        }

        RotationAnimator on rotation {
            running: ring.indeterminate && ring.visible
            from: 0
            to: 360
            duration: 1200
            loops: Animation.Infinite
        }
    }

    states: State {
        when: !ring.indeterminate
        PropertyChanges { target: shape; rotation: 0 }
    }
}
