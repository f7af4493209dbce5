import QtQuick
import Sonarell.Layouts

// The strip for the window caption that the application draws itself on
// platforms that need it. Its height is Layouts.captionHeight, which the
// window host sets; it is 0 on Linux, where the strip takes no room.
Item {
    id: root

    property string caption
    // A colour; unset (undefined) takes the theme's app-bar background.
    property var color: undefined

    readonly property bool hasColor: color !== undefined && color !== null
    readonly property color effectiveColor: hasColor ? color : Layouts.theme.appBar.backgroundColor

    implicitHeight: Layouts.captionHeight
    visible: Layouts.captionHeight > 0

    Rectangle {
        anchors.fill: parent
        color: root.effectiveColor

        Text {
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: root.caption
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: (root.hasColor ? Layouts.isDark(root.color) : Layouts.theme.dark) ? "white" : "black"
        }
    }
}
