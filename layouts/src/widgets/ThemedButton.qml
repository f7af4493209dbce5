import QtQuick
import QtQuick.Controls
import Sonarell.Layouts

// A push button as the theme sets it, of one of four kinds: "text",
// "elevated", "filled" or "outlined". Corners, colours by state, minimum size
// and the padding (which follows the text scale) come from the theme's button
// settings; elevated and filled buttons cast a shadow.
Button {
    id: root

    property string kind: "text"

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
    font: settings.textStyle.font

    contentItem: Text {
        text: root.text
        textFormat: Text.PlainText
        font: root.font
        color: root.enabled ? root.settings.foregroundColor : root.settings.disabledForegroundColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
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
