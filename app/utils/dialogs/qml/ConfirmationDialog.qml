import QtQuick
import QtQuick.Controls

// A question with a positive and a negative button; true only through the
// positive one.
StandardDialog {
    id: root
    objectName: "confirmationDialog"

    dismissible: options.barrierDismissible !== false
    answer: false

    // Under the heading's text (its padding of 24) when a sheet shows it.
    sheetContentInset: 24

    contentItem: Label {
        text: root.options.text !== undefined ? root.options.text : ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
    }

    footer: DialogButtonBox {
        Button {
            objectName: "positiveButton"
            text: root.options.positive !== undefined ? root.options.positive : ""
            flat: true
            onClicked: {
                root.answer = true
                root.dismiss()
            }
        }
        Button {
            objectName: "negativeButton"
            text: root.options.negative !== undefined ? root.options.negative : ""
            flat: true
            onClicked: root.dismiss()
        }
    }
}
