import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Sonarell.Layouts

// A round floating button of one Material icon, with the icon's label as
// tooltip. It takes no keyboard focus on click, so the window's shortcuts
// (Space) keep working after it was pressed.
RoundButton {
    id: root

    // A Material icon name such as "refresh".
    property string iconName
    property real iconSize: 24
    // A colour; unset (undefined) takes the style's text colour for buttons.
    property var iconColor: undefined
    property string tooltip

    focusPolicy: Qt.NoFocus
    hoverEnabled: true
    Accessible.name: tooltip

    contentItem: MaterialIcon {
        objectName: "buttonIcon"
        name: root.iconName
        size: root.iconSize
        color: root.iconColor !== undefined && root.iconColor !== null ? root.iconColor : root.Material.foreground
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
