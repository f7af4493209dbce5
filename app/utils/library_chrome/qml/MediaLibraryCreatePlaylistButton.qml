import QtQuick
import QtQuick.Controls
import Sonarell.Layouts
import Sonarell.Localization

// The round button of the playlists tab that asks for a new playlist.
FloatingActionButton {
    id: root
    objectName: "createPlaylistButton"

    // Opens the create-playlist dialog; given by the library frame.
    property var showCreatePlaylistDialog: null

    width: 56
    height: 56
    radius: 16
    iconName: "edit"
    tooltip: Localization.CREATE_NEW_PLAYLIST
    onClicked: if (typeof showCreatePlaylistDialog === "function") showCreatePlaylistDialog()
}
