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

    // A row's round badge: no fill, the icon in the theme's icon colour.
    component Badge: Rectangle {
        property string icon
        objectName: "resourceBadge"
        implicitWidth: 40
        implicitHeight: 40
        radius: 20
        color: "transparent"
        MaterialIcon {
            objectName: "resourceBadgeIcon"
            anchors.centerIn: parent
            name: parent.icon
            size: 24
            color: Layouts.theme.iconTheme.color
        }
    }

    contentItem: ColumnLayout {
        spacing: 0
        ListItem {
            objectName: "fileRow"
            Layout.fillWidth: true
            title: root.options.file !== undefined ? root.options.file : ""
            leading: Component { Badge { icon: "folder" } }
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
            leading: Component { Badge { icon: "link" } }
            onClicked: {
                root.answer = { url: true }
                root.dismiss()
            }
        }
    }
}
