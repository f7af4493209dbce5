import QtQuick
import QtQuick.Controls

// A title, a text and one button.
StandardDialog {
    id: root
    objectName: "messageDialog"

    contentItem: Label {
        text: root.arguments.text !== undefined ? root.arguments.text : ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
    }

    footer: DialogButtonBox {
        Button {
            objectName: "okButton"
            text: root.arguments.ok !== undefined ? root.arguments.ok : "OK"
            flat: true
            onClicked: root.close()
        }
    }
}
