import QtQuick
import QtQuick.Controls

// A title, a text and one button.
StandardDialog {
    id: root
    objectName: "messageDialog"

    // Under the heading's text (its padding of 24) when a sheet shows it.
    sheetContentInset: 24

    contentItem: Label {
        text: root.options.text !== undefined ? root.options.text : ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
    }

    footer: DialogButtonBox {
        Button {
            objectName: "okButton"
            text: root.options.ok !== undefined ? root.options.ok : "OK"
            flat: true
            onClicked: root.dismiss()
        }
    }
}
