import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sonarell.Layouts
import Sonarell.Utils

// The playlists to add to, with a row that creates one (over this dialog,
// which stays open and lists the new playlist at once).
StandardDialog {
    id: root
    objectName: "addToPlaylistDialog"

    property var names: Dialogs.playlistNames()

    width: Math.min(parent ? parent.width - 48 : 640, 640)

    Connections {
        target: Dialogs
        function onPlaylistsChanged() { root.names = Dialogs.playlistNames() }
    }

    contentItem: ColumnLayout {
        spacing: 0
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Layouts.theme.dividerColor }
        ListView {
            id: list
            objectName: "playlistList"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(57 + count * 57, 420)
            clip: true
            header: ColumnLayout {
                width: ListView.view.width
                spacing: 0
                ListItem {
                    objectName: "createRow"
                    Layout.fillWidth: true
                    title: root.options.create !== undefined ? root.options.create : ""
                    leading: Component {
                        Item {
                            implicitWidth: 56
                            implicitHeight: 56
                            Label {
                                anchors.centerIn: parent
                                text: "+"
                                font.pixelSize: 28
                            }
                        }
                    }
                    onClicked: Dialogs.createPlaylist()
                }
                Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Layouts.theme.dividerColor }
            }
            model: root.names
            delegate: ColumnLayout {
                required property int index
                required property var modelData
                width: ListView.view.width
                spacing: 0
                // The playlist row.
                ListItem {
                    objectName: "playlist" + index
                    Layout.fillWidth: true
                    title: modelData
                    onClicked: {
                        root.answer = index
                        root.dismiss()
                    }
                }
                Rectangle {
                    visible: index < root.names.length - 1
                    Layout.fillWidth: true
                    implicitHeight: 1
                    color: Layouts.theme.dividerColor
                }
            }
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Layouts.theme.dividerColor }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "cancelButton"
            text: root.options.cancel !== undefined ? root.options.cancel : ""
            flat: true
            onClicked: root.dismiss()
        }
    }
}
