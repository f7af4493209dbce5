import QtQuick
import Sonarell.Layouts

// The header of a section of the folder browser's grid ("Folders",
// "Files"): its label at the left, vertically centred, inset by `margin`.
Item {
    id: root
    objectName: "fileExplorerGridHeader"

    property string label
    property real margin: 8

    implicitHeight: 56

    Text {
        anchors.left: parent.left
        anchors.leftMargin: root.margin
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: root.label
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: Layouts.theme.textTheme.titleMedium.font
        color: Layouts.theme.textTheme.titleMedium.color
    }
}
