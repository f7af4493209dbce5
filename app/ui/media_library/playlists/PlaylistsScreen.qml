import QtQuick
import QtQuick.Controls
import Sonarell.Layouts
import Sonarell.Utils
import Sonarell.LibraryScreens

// The playlists tab: every stored playlist, the built-in liked and history
// playlists first, one row each, divided by 1-high lines. The rows follow
// the store: a change (a renamed playlist, an added track) shows at once.
Page {
    id: screen
    objectName: "playlistsScreen"

    property var page: null
    title: page ? page.title : ""
    background: null

    readonly property alias playlists: playlists
    readonly property Flickable flickable: list

    PlaylistsModel {
        id: playlists
        Component.onCompleted: followApplicationLibrary()
    }

    function showMenu(item, index, position) {
        const menu = playlists.prepareMenu(index)
        PopupMenus.showMenuItems(item, menu.entries, position, value => playlists.choose(menu.menu, value))
    }

    DefaultListView {
        id: list
        objectName: "playlistsList"
        anchors.fill: parent
        readonly property var padding: Rendering.mediaLibraryScrollViewBuilderPadding
        leftMargin: padding.left
        rightMargin: padding.right
        topMargin: padding.top + Rendering.margin
        // Room for the floating button at the tab's foot.
        bottomMargin: padding.bottom + Rendering.libraryFloatingButtonClearance
        clip: true
        reuseItems: true
        model: playlists
        ScrollBar.vertical: ScrollBar {}

        delegate: Column {
            id: delegateRoot
            required property int index
            required property string title
            required property string subtitle
            required property bool loaded
            required property var covers
            width: ListView.view.width - list.leftMargin - list.rightMargin

            PlaylistItem {
                id: item
                width: parent.width
                title: delegateRoot.title
                subtitle: delegateRoot.subtitle
                loaded: delegateRoot.loaded
                covers: delegateRoot.covers
                onOpenRequested: playlists.open(delegateRoot.index)
                onMenuRequested: position => screen.showMenu(item, delegateRoot.index, position)
            }
            Rectangle {
                visible: delegateRoot.index < playlists.count - 1
                width: parent.width
                height: 1
                color: Layouts.theme.dividerColor
            }
        }
    }
}
