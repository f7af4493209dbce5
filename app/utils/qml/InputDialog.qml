import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sonarell.Layouts
import Sonarell.Utils

// One line of text with an action and CANCEL. The action (or Enter) asks
// the request's validator; an accepted text confirms and closes, a refused
// one stays with the validator's reason under the field (until the text
// changes). Anything else closes unconfirmed.
StandardDialog {
    id: root
    objectName: "inputDialog"

    property string remembered: ""
    property bool confirmed: false
    // Why the validator refused the text last submitted ("" when it gave
    // no reason or the text changed since).
    property string error: ""
    readonly property alias field: input

    // On the mobile layout the sheet holds the field and a filled action
    // button, 4 pixels apart and 4 below the sheet's padding.
    readonly property var sheetParts: [root.contentItem, sheetAction]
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
            root.error = error
            return false
        }
        root.confirmed = true
        root.dismiss()
        return true
    }

    onOpened: input.forceActiveFocus()
    onShownAsSheet: input.forceActiveFocus()

    contentItem: ColumnLayout {
        spacing: 4

        DefaultTextFormField {
            id: input
            objectName: "inputField"
            Layout.fillWidth: true
            placeholderText: root.options.hint !== undefined ? root.options.hint : ""
            font: root.sheet ? root.sheetFont : Layouts.theme.textTheme.bodyLarge.font
            inputMethodHints: root.options.inputKind === "url" ? Qt.ImhUrlCharactersOnly : Qt.ImhNone
            onTextChanged: {
                root.remembered = text
                root.error = ""
            }
            onAccepted: {
                root.remembered = text
                root.submit()
            }
        }

        Label {
            id: errorLabel
            objectName: "inputError"
            // As wide as the field, never widening the dialog.
            Layout.fillWidth: true
            Layout.preferredWidth: 0
            visible: root.error !== ""
            text: root.error
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Layouts.theme.colorScheme.error
            font: Layouts.theme.textTheme.bodySmall.font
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
