import QtQuick
import QtQuick.Controls
import Sonarell.Layouts

// A text field as the theme sets it. On the desktop: filled, with an
// underline 1.8 thick (the accent colour while focused) and 4-pixel top
// corners over square bottom corners. Elsewhere: an outline of the same line.
TextField {
    id: root

    readonly property var settings: Layouts.theme.inputDecoration
    readonly property color lineColor: activeFocus ? settings.focusedLineColor : settings.lineColor

    padding: settings.contentPadding > 0 ? settings.contentPadding : 12
    font: Layouts.theme.textTheme.bodyLarge.font
    color: Layouts.theme.colorScheme.onSurface
    placeholderTextColor: settings.hintStyle.color
    selectionColor: Layouts.theme.textSelection.selectionColor
    selectedTextColor: color

    background: Item {
        implicitWidth: 200
        implicitHeight: 48

        // Filled: rounded top corners, square bottom corners.
        Rectangle {
            objectName: "fieldFill"
            visible: root.settings.underline
            anchors.fill: parent
            radius: root.settings.radius
            color: root.settings.filled ? root.settings.fillColor : "transparent"
        }
        Rectangle {
            visible: root.settings.underline
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: root.settings.radius
            color: root.settings.filled ? root.settings.fillColor : "transparent"
        }
        Rectangle {
            objectName: "fieldUnderline"
            visible: root.settings.underline
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: root.settings.lineWidth
            color: root.lineColor
        }
        Rectangle {
            objectName: "fieldOutline"
            visible: !root.settings.underline
            anchors.fill: parent
            radius: root.settings.radius
            color: "transparent"
            border.width: root.settings.lineWidth
            border.color: root.lineColor
        }
    }
}
