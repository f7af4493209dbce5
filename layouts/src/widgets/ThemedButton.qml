import QtQuick
import QtQuick.Controls
import Sonarell.Layouts

// A push button as the theme sets it, of one of four kinds: "text",
// "elevated", "filled" or "outlined". Corners, colours by state, minimum size
// and the padding (which follows the text scale) come from the theme's button
// settings; elevated and filled buttons cast a shadow.
// icon.name (a Material icon name) draws the icon before the label; without
// a label the button shows the icon alone. The label keeps the letter case it
// was given, and a click does not take the keyboard focus.
Button {
    id: root

    property string kind: "text"
    readonly property bool hasIcon: icon.name.length > 0
    readonly property bool hasLabel: text.length > 0

    readonly property var settings: kind === "elevated" ? Layouts.theme.elevatedButton
        : kind === "filled" ? Layouts.theme.filledButton
        : kind === "outlined" ? Layouts.theme.outlinedButton
        : Layouts.theme.textButton
    readonly property real elevationNow: !enabled ? settings.disabledElevation
        : hovered ? settings.hoverElevation
        : visualFocus ? settings.focusElevation
        : pressed ? settings.pressedElevation
        : settings.elevation

    leftPadding: settings.paddingLeft
    rightPadding: settings.paddingRight
    topPadding: settings.paddingTop
    bottomPadding: settings.paddingBottom
    leftInset: 0
    rightInset: 0
    topInset: 0
    bottomInset: 0
    implicitWidth: Math.max(settings.minimumWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(settings.minimumHeight, implicitContentHeight + topPadding + bottomPadding)
    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    font: Layouts.mixedCase(settings.textStyle.font)

    contentItem: Item {
        id: content
        readonly property color ink: root.enabled ? root.settings.foregroundColor : root.settings.disabledForegroundColor
        readonly property real iconRoom: root.hasIcon ? 18 + (root.hasLabel ? 8 : 0) : 0
        // From the implicit sizes only: the label's shown width follows the
        // room the button gives.
        implicitWidth: iconRoom + (root.hasLabel ? label.implicitWidth : 0)
        implicitHeight: Math.max(root.hasIcon ? 18 : 0, root.hasLabel ? label.implicitHeight : 0)
        Row {
            anchors.centerIn: parent
            spacing: root.hasIcon && root.hasLabel ? 8 : 0
            MaterialIcon {
                objectName: "buttonIcon"
                visible: root.hasIcon
                anchors.verticalCenter: parent.verticalCenter
                name: root.icon.name
                size: 18
                color: content.ink
            }
            Text {
                id: label
                objectName: "buttonLabel"
                visible: root.hasLabel
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, Math.max(0, content.width - content.iconRoom))
                text: root.text
                textFormat: Text.PlainText
                font: root.font
                color: content.ink
                elide: Text.ElideRight
            }
        }
    }

    background: Item {
        implicitWidth: root.settings.minimumWidth
        implicitHeight: root.settings.minimumHeight

        ElevationGlow {
            anchors.fill: parent
            elevation: root.elevationNow
            radius: root.settings.radius
            shadowColor: root.settings.shadowColor
        }
        Rectangle {
            objectName: "buttonSurface"
            anchors.fill: parent
            radius: root.settings.radius
            color: root.enabled ? root.settings.backgroundColor : root.settings.disabledBackgroundColor
            border.width: root.settings.borderWidth
            border.color: root.settings.borderColor

            Rectangle {
                anchors.fill: parent
                radius: parent.radius
                color: root.hovered && !root.pressed ? root.settings.hoverOverlayColor
                     : (root.pressed || root.visualFocus) ? root.settings.pressedOverlayColor
                     : "transparent"
            }
        }
    }
}
