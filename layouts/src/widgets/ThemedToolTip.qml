import QtQuick
import QtQuick.Controls
import Sonarell.Layouts

// A tooltip as the theme sets it: on the desktop shown at once, 36 below the
// centre of its anchor, small text on a box with 4-pixel corners; where the
// theme sets no tooltip, the style's own tooltip look.
ToolTip {
    id: root

    readonly property var settings: Layouts.theme.tooltip

    delay: settings.enabled ? settings.waitDuration : Qt.styleHints.mousePressAndHoldInterval
    y: settings.enabled && parent ? parent.height / 2 + settings.verticalOffset : -implicitHeight - 4
    x: parent ? (parent.width - width) / 2 : 0
    // Gone at once when it closes: a tooltip that fades out still takes the
    // clicks on its place (the style's fade lasts half a second), and a
    // click right after the pointer left its button, on what lies under it,
    // was lost.
    exit: null

    contentItem: Text {
        text: root.text
        textFormat: Text.PlainText
        font.pixelSize: root.settings.enabled ? root.settings.textSize : 14
        color: root.settings.enabled ? root.settings.textColor : "white"
    }
    background: Rectangle {
        radius: root.settings.enabled ? root.settings.radius : 4
        color: root.settings.enabled ? root.settings.backgroundColor : "#616161"
    }
}
