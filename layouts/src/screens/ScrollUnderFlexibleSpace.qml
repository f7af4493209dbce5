import QtQuick
import Sonarell.Layouts

// The flexible space of the mobile large app bar. Its bar gives it the
// collapsed (minExtent) and expanded (maxExtent) heights, both counting the
// top system inset, and whether content is scrolled under it. The collapsed
// title shows in the toolbar only while content is scrolled under the bar;
// the expanded title sits at the bottom left and is clipped as the bar shrinks.
Item {
    id: root

    property string title
    property real minExtent: 64
    property real maxExtent: 152
    property bool scrolledUnder: false

    readonly property var theme: Layouts.theme
    // Only Apple platforms centre the collapsed title.
    readonly property bool centered: Qt.platform.os === "ios" || Qt.platform.os === "osx"

    Item {
        id: collapsed
        objectName: "collapsedTitle"
        anchors.left: parent.left
        anchors.right: parent.right
        y: WindowInsets.top
        height: root.minExtent - WindowInsets.top
        opacity: root.scrolledUnder ? 1 : 0
        Behavior on opacity {
            NumberAnimation { duration: 500; easing.type: Easing.Bezier; easing.bezierCurve: [0.2, 0.0, 0.0, 1.0, 1.0, 1.0] }
        }

        Text {
            objectName: "collapsedTitleText"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: root.centered ? 16 : 64
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: root.centered ? Text.AlignHCenter : Text.AlignLeft
            text: root.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: root.theme.textTheme.titleLarge.font
            color: root.theme.colorScheme.onSurface
        }
    }

    Item {
        anchors.top: collapsed.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        clip: true

        Item {
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            height: root.maxExtent - root.minExtent

            Text {
                objectName: "expandedTitleText"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                anchors.bottomMargin: 28
                text: root.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: root.theme.textTheme.headlineMedium.font
                color: root.theme.colorScheme.onSurface
            }
        }
    }
}
