import QtQuick
import QtQuick.Controls

// A question with a positive and a negative button; true only through the
// positive one.
StandardDialog {
    id: root
    objectName: "confirmationDialog"

    dismissible: arguments.barrierDismissible !== false
    result: false

    contentItem: Label {
        text: root.arguments.text !== undefined ? root.arguments.text : ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
    }

    footer: DialogButtonBox {
        Button {
            objectName: "positiveButton"
            text: root.arguments.positive !== undefined ? root.arguments.positive : ""
            flat: true
            onClicked: {
                root.result = true
                root.close()
            }
        }
        Button {
            objectName: "negativeButton"
            text: root.arguments.negative !== undefined ? root.arguments.negative : ""
            flat: true
            onClicked: root.close()
        }
    }
}
