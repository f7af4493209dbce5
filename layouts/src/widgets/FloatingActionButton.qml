import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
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

    // The theme's colours of floating buttons: an opaque face, whatever the
    // page under it (the rows of a table never show through the button; the
    // style's own face is transparent over a page of the window's colour).
    readonly property color themeBackground: Layouts.theme.floatingActionButton.backgroundColor
    readonly property color themeForeground: Layouts.theme.floatingActionButton.foregroundColor
    // The face; a caller may give its own.
    property color faceColor: themeBackground.a > 0 ? themeBackground : Material.buttonColor

    background: Rectangle {
        implicitWidth: root.Material.buttonHeight
        implicitHeight: root.Material.buttonHeight
        radius: root.radius
        color: root.enabled ? root.faceColor : root.Material.buttonDisabledColor

        Rectangle {
            anchors.fill: parent
            radius: root.radius
            visible: root.enabled && (root.hovered || root.visualFocus || root.down)
            color: root.Material.rippleColor
        }

        // The shadow is a shader effect, which the software renderer does
        // not draw: with it the whole face was missing there, and the rows
        // showed through the button. There the face is drawn plain.
        layer.enabled: root.enabled && color.a > 0 && GraphicsInfo.api !== GraphicsInfo.Software
        layer.effect: ElevationEffect {
            elevation: root.Material.elevation
        }
    }

    contentItem: MaterialIcon {
        objectName: "buttonIcon"
        name: root.iconName
        size: root.iconSize
        color: root.iconColor !== undefined && root.iconColor !== null ? root.iconColor
             : root.themeForeground.a > 0 && root.themeBackground.a > 0 ? root.themeForeground
             : root.Material.foreground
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
