import QtQuick
import QtQuick.Controls
import Sonarell.Layouts

// A flat ink-well button of the library header: an optional leading icon, a
// text, an optional trailing chevron; the hover and press overlay follows
// the corner radius.
AbstractButton {
    id: root

    property string iconName
    property string prefix
    property string label
    property bool chevron: false
    property real radius: 4
    property real outerPadding: 0
    readonly property color accent: Layouts.theme.colorScheme.primary
    readonly property var labelFont: Layouts.theme.textTheme.bodyLarge.font

    implicitHeight: 44 + outerPadding * 2
    implicitWidth: row.implicitWidth + 16
    hoverEnabled: true
    Accessible.name: prefix + label

    background: Rectangle {
        y: root.outerPadding
        width: root.width
        height: 44
        radius: root.radius
        color: root.pressed ? Layouts.withOpacity(root.accent, 0.16)
             : root.hovered ? Layouts.withOpacity(root.accent, 0.08) : "transparent"
    }
    contentItem: Item {
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 4
            Text {
                visible: root.iconName.length > 0
                anchors.verticalCenter: parent.verticalCenter
                text: root.iconName
                font.family: "Material Icons"
                font.pixelSize: 24
                color: root.accent
            }
            Text {
                visible: root.prefix.length > 0
                anchors.verticalCenter: parent.verticalCenter
                text: root.prefix
                textFormat: Text.PlainText
                font: root.labelFont
                color: Layouts.theme.colorScheme.onSurface
            }
            Text {
                objectName: "inkButtonLabel"
                anchors.verticalCenter: parent.verticalCenter
                text: root.label
                textFormat: Text.PlainText
                font: root.labelFont
                color: root.accent
            }
            Text {
                visible: root.chevron
                anchors.verticalCenter: parent.verticalCenter
                text: "expand_more"
                font.family: "Material Icons"
                font.pixelSize: 18
                color: root.accent
            }
        }
    }
}
