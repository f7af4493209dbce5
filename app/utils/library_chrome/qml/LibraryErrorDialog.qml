import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material as M
import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.Utils

// Shows under ERROR what an operation of the library frame reported as failed.
Dialog {
    id: root
    objectName: "libraryErrorDialog"

    property string message

    title: Localization.ERROR
    // The button shows its label as given (cased per the theme).
    font.capitalization: Font.MixedCase
    modal: true
    anchors.centerIn: parent
    width: Math.min(420, parent ? parent.width - 48 : 420)
    standardButtons: Dialog.NoButton
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    background: DialogBackground { isDialog: true; footer: root.footer }
    // Its parts (the button row) stand on the dialog's surface.
    M.Material.background: Layouts.theme.dialog.color.a > 0 ? Layouts.theme.dialog.color : Layouts.theme.colorScheme.surface

    contentItem: Label {
        objectName: "libraryErrorMessage"
        text: root.message
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
    }
    footer: DialogButtonBox {
        Button {
            text: Rendering.label(Localization.OK)
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    }

    Connections {
        target: LibraryChrome
        function onFailed(message) {
            root.message = message
            root.open()
        }
    }
}
