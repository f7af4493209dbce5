import QtQuick
import Sonarell.Layouts

// Enlarges its content by 5 % while the pointer is over it, linearly over the
// theme's fast duration.
Item {
    id: root

    default property alias content: holder.data
    readonly property alias hovered: hover.hovered
    readonly property real contentScale: holder.scale

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    HoverHandler {
        id: hover
    }

    Item {
        id: holder
        anchors.fill: parent
        scale: hover.hovered ? 1.05 : 1.0

        Behavior on scale {
            NumberAnimation {
                duration: Layouts.theme.hasAnimationDuration ? Layouts.theme.animationDuration.fast : 0
                easing.type: Easing.Linear
            }
        }
    }
}
