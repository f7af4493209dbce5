import QtQuick
import QtQuick.Controls

import Sonarell.Ui

// Shown for a location that leads nowhere; the way back is always offered.
Page {
    id: notFound
    objectName: "notFoundPage"

    property var page: null

    Column {
        anchors.centerIn: parent
        spacing: 12
        width: Math.min(parent.width - 48, 480)

        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "Page not found"
            font.pixelSize: 24
            textFormat: Text.PlainText
        }
        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WrapAnywhere
            opacity: 0.7
            text: notFound.page ? notFound.page.location : ""
            textFormat: Text.PlainText
        }
        Button {
            anchors.horizontalCenter: parent.horizontalCenter
            text: Router.canPop ? "Back" : "Library"
            onClicked: Router.canPop ? Router.pop() : Router.go("/")
        }
    }
}
