import QtQuick
import QtQuick.Controls

import Sonarell.Layouts

// Stands in for a screen that the application does not have yet. Pushed over
// another page, it shows a bar with the way back.
Page {
    id: placeholder
    objectName: "placeholderPage"

    property var page: null
    // On a stack above another page (a library tab is alone on its stack).
    readonly property bool pushed: StackView.index > 0

    title: page ? page.title : ""

    DesktopAppBar {
        id: bar
        objectName: "placeholderBar"
        visible: placeholder.pushed
        anchors.left: parent.left
        anchors.right: parent.right
        title: placeholder.title
        back: true
    }

    Column {
        anchors.centerIn: parent
        spacing: 12
        width: Math.min(parent.width - 48, 480)

        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: placeholder.title
            font.pixelSize: 24
            textFormat: Text.PlainText
            elide: Text.ElideRight
        }
        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            opacity: 0.7
            text: "This screen is not available in this version yet."
            textFormat: Text.PlainText
        }
    }
}
