import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sonarell.Layouts
import Sonarell.Utils

// One line of text with an action and CANCEL. The field starts with the
// request's text (selected), if any. The action (or Enter) asks the
// request's validator; an accepted text confirms and closes, a refused one
// shows the validator's reason under the field. Anything else closes
// unconfirmed.
StandardDialog {
    id: root
    objectName: "inputDialog"

    property string remembered: ""
    property bool confirmed: false
    // Why the last text was refused; empty when none or not said.
    property string refusal: ""
    readonly property alias field: input
    readonly property alias refusalLabel: refusalText

    // On the mobile layout the sheet holds the field and a filled action
    // button, 4 pixels apart and 4 below the sheet's padding.
    readonly property var sheetParts: [fieldColumn, sheetAction]
    readonly property int sheetTopGap: 4
    readonly property font sheetFont: {
        const style = Layouts.theme.textTheme.bodyLarge.font
        return Qt.font({ family: style.family, weight: style.weight, italic: style.italic,
                         letterSpacing: style.letterSpacing, pixelSize: 16 })
    }
    property Item sheetAction: ThemedButton {
        objectName: "sheetActionButton"
        kind: "filled"
        text: root.options.action !== undefined ? root.options.action : ""
        onClicked: root.submit()
    }

    answer: ({ confirmed: root.confirmed, text: root.remembered })

    function submit() {
        const error = Dialogs.validate(root.requestId, root.remembered)
        if (error !== null && error !== undefined) {
            root.refusal = String(error)
            return false
        }
        root.confirmed = true
        root.dismiss()
        return true
    }

    function focusField() {
        input.forceActiveFocus()
        input.selectAll()
    }
    onOpened: focusField()
    onShownAsSheet: focusField()
    Component.onCompleted: {
        if (root.options.text !== undefined && root.options.text !== null)
            input.text = String(root.options.text)
    }

    contentItem: Column {
        id: fieldColumn
        spacing: 8
        DefaultTextFormField {
            id: input
            objectName: "inputField"
            width: parent.width
            placeholderText: root.options.hint !== undefined ? root.options.hint : ""
            font: root.sheet ? root.sheetFont : Layouts.theme.textTheme.bodyLarge.font
            inputMethodHints: root.options.inputKind === "url" ? Qt.ImhUrlCharactersOnly : Qt.ImhNone
            onTextChanged: {
                root.remembered = text
                root.refusal = ""
            }
            onAccepted: {
                root.remembered = text
                root.submit()
            }
        }
        Label {
            id: refusalText
            objectName: "refusalText"
            width: parent ? parent.width : 0
            visible: root.refusal.length > 0
            text: root.refusal
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Layouts.theme.textTheme.bodySmall.font
            color: Layouts.theme.colorScheme.error
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "actionButton"
            text: root.options.action !== undefined ? root.options.action : ""
            flat: true
            onClicked: root.submit()
        }
        Button {
            objectName: "cancelButton"
            text: root.options.cancel !== undefined ? root.options.cancel : ""
            flat: true
            onClicked: root.dismiss()
        }
    }
}
