import QtQuick
import QtQuick.Controls

// Stands in for a screen that the application does not have yet.
Page {
    id: placeholder
    objectName: "placeholderPage"

    property var page: null

    title: page ? page.title : ""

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
