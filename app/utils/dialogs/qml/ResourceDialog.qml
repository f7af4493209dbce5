import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sonarell.Layouts
import Sonarell.Utils

// A file or an address: FILE opens the file chooser while this stays open
// (a chosen file answers and closes; a cancelled chooser leaves it open);
// URL closes and lets the caller ask for the address.
StandardDialog {
    id: root
    objectName: "resourceDialog"

    footer: null

    contentItem: ColumnLayout {
        spacing: 0
        ListItem {
            objectName: "fileRow"
            Layout.fillWidth: true
            title: root.options.file !== undefined ? root.options.file : ""
            onClicked: Dialogs.pickResourceFile().then(function (file) {
                if (file !== null && file !== undefined && file.length > 0) {
                    root.answer = { file: file }
                    root.dismiss()
                }
            })
        }
        ListItem {
            objectName: "urlRow"
            Layout.fillWidth: true
            title: root.options.url !== undefined ? root.options.url : ""
            onClicked: {
                root.answer = { url: true }
                root.dismiss()
            }
        }
    }
}
