import QtQuick

// The shadow of a surface raised by `elevation`, drawn as a band that fades
// from the surface's lower edge downwards. Every scene graph draws it (no
// shader effect), so it shows the same under every renderer. Place it right
// below the surface; its height grows with the elevation, up to 8.
Item {
    id: root

    property real elevation: 0
    property color shadowColor: "black"

    implicitHeight: elevation > 0 ? Math.min(8, elevation * 1.5 + 2) : 0
    visible: elevation > 0

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop {
                position: 0
                color: Qt.rgba(root.shadowColor.r, root.shadowColor.g, root.shadowColor.b,
                               Math.min(0.30, 0.10 + root.elevation * 0.035))
            }
            GradientStop {
                position: 1
                color: Qt.rgba(root.shadowColor.r, root.shadowColor.g, root.shadowColor.b, 0)
            }
        }
    }
}
