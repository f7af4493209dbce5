import QtQuick
import QtQuick.Controls
import Sonarell.Layouts

// A round icon button: a Material icon by name, a hover and press circle of
// `splashRadius`, and an optional tooltip (none when `tooltip` is empty).
AbstractButton {
    id: root

    // A Material icon name such as "arrow_back".
    property string iconName
    property real iconSize: 24
    property real splashRadius: 20
    // A colour; unset (undefined) takes the theme's icon colour.
    property var iconColor: undefined
    property string tooltip

    readonly property color effectiveIconColor: iconColor !== undefined && iconColor !== null ? iconColor : Layouts.theme.iconTheme.color

    implicitWidth: Math.max(iconSize, splashRadius * 2)
    implicitHeight: implicitWidth
    hoverEnabled: true
    // A click leaves the keyboard focus where it was (the window's shortcuts
    // keep working).
    focusPolicy: Qt.NoFocus
    Accessible.name: tooltip

    background: Rectangle {
        anchors.centerIn: parent
        width: root.splashRadius * 2
        height: width
        radius: root.splashRadius
        color: root.pressed ? Layouts.withOpacity(root.effectiveIconColor, 0.12)
             : (root.hovered || root.visualFocus) ? Layouts.withOpacity(root.effectiveIconColor, 0.08)
             : "transparent"
    }

    contentItem: MaterialIcon {
        objectName: "buttonIcon"
        name: root.iconName
        size: root.iconSize
        color: root.effectiveIconColor
        opacity: root.enabled ? 1 : 0.38
    }

    // The tooltip, once the button has been hovered.
    readonly property ToolTip toolTipItem: toolTipHolder.toolTip
    HoverToolTip {
        id: toolTipHolder
        button: root
        text: root.tooltip
    }
}
