import QtQuick
import QtQuick.Controls
import Sonarell.Localization

// The round button of the playlists tab that asks for a new playlist.
RoundButton {
    id: root
    objectName: "createPlaylistButton"

    // Opens the create-playlist dialog; given by the library frame.
    property var showCreatePlaylistDialog: null

    width: 56
    height: 56
    radius: 16
    text: "edit"
    font.family: "Material Icons"
    font.pixelSize: 24
    // The style capitalises button texts, which would break the icon's
    // ligature into letters.
    font.capitalization: Font.MixedCase
    hoverEnabled: true
    Accessible.name: Localization.CREATE_NEW_PLAYLIST
    ToolTip.visible: hovered
    ToolTip.text: Localization.CREATE_NEW_PLAYLIST
    onClicked: if (typeof showCreatePlaylistDialog === "function") showCreatePlaylistDialog()
}
