import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sonarell.Layouts
import Sonarell.Utils

// The playlists to add to, each a playlist row (collage, title, track
// count) whose tap answers it, with a row that creates one (over this
// dialog, which stays open and lists the new playlist at once).
StandardDialog {
    id: root
    objectName: "addToPlaylistDialog"

    // The names in store order (what an answer counts in); the rows.
    property var names: Dialogs.playlistNames()
    readonly property alias playlists: playlists

    width: Math.min(parent ? parent.width - 48 : 640, 640)

    Connections {
        target: Dialogs
        function onPlaylistsChanged() { root.names = Dialogs.playlistNames() }
    }

    PlaylistRowsModel {
        id: playlists
        Component.onCompleted: followDialogs()
    }

    contentItem: ColumnLayout {
        spacing: 0
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Layouts.theme.dividerColor }
        // Stops at its ends, with the application's fling.
        DefaultListView {
            id: list
            objectName: "playlistList"
            Layout.fillWidth: true
            // The create row and the playlist rows with their dividers.
            Layout.preferredHeight: Math.min(57 + count * 73, 420)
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
            model: playlists
            delegate: ColumnLayout {
                id: playlistRow
                required property int index
                required property string title
                required property string subtitle
                required property bool loaded
                required property var covers
                width: ListView.view.width
                spacing: 0
                // The playlist row; a tap answers its place in the store.
                PlaylistItem {
                    objectName: "playlist" + playlistRow.index
                    Layout.fillWidth: true
                    title: playlistRow.title
                    subtitle: playlistRow.subtitle
                    loaded: playlistRow.loaded
                    covers: playlistRow.covers
                    tapAction: () => {
                        root.answer = playlistRow.index
                        root.dismiss()
                    }
                }
                Rectangle {
                    visible: playlistRow.index < playlists.count - 1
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
