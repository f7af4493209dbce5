import QtQuick
import QtQuick.Controls

import Sonarell.Layouts
import Sonarell.State
import Sonarell.Ui
import Sonarell.Utils

// The root view: the router's three nested navigators. The root one covers the
// window (its own pages hide the now-playing bar, which belongs to the library
// frame); the library frame and the home frame sit inside it.
Item {
    id: root
    objectName: "sonarellRoot"

    // The theme's medium animation length; 0 switches pages at once.
    property int mediumDuration: Layouts.theme.hasAnimationDuration ? Layouts.theme.animationDuration.medium : 0
    property alias rootStack: rootStack
    property alias homeShell: home

    // A tooltip belongs to the page under the pointer: a new page closes it
    // (a hover that a hidden page keeps would leave it on screen).
    Connections {
        target: Router
        function onChanged() { root.ToolTip.toolTip.close() }
    }
    // The shared tooltip of the controls that attach one goes at once when
    // it closes, as the themed tooltips do: fading out, it took the clicks
    // on its place for half a second.
    Component.onCompleted: root.ToolTip.toolTip.exit = null

    // A press that a popup (a sheet, a dialog, a menu) took stays the
    // popup's: the handlers of the pages under it (the mobile now-playing
    // bar's drag) leave it alone.
    PopupPointerGuard {}

    Component { id: placeholderComponent; PlaceholderPage {} }
    Component { id: notFoundComponent; NotFoundPage {} }

    // The library screens, by view name; one that cannot be made (its module
    // is not part of this program) shows the placeholder.
    readonly property var screenUrls: ({
        "AlbumsScreen": "qrc:/qt-project.org/imports/Sonarell/LibraryScreens/albums/AlbumsScreen.qml",
        "AlbumScreen": "qrc:/qt-project.org/imports/Sonarell/AlbumScreen/AlbumScreen.qml",
        "PlaylistsScreen": "qrc:/qt-project.org/imports/Sonarell/LibraryScreens/playlists/PlaylistsScreen.qml",
        "PlaylistScreen": "qrc:/qt-project.org/imports/Sonarell/PlaylistScreen/PlaylistScreen.qml",
        "ArtistsScreen": "qrc:/qt-project.org/imports/Sonarell/LibraryScreens/artists/ArtistsScreen.qml",
        "ArtistScreen": "qrc:/qt-project.org/imports/Sonarell/ArtistScreen/ArtistScreen.qml",
        "GenresScreen": "qrc:/qt-project.org/imports/Sonarell/LibraryScreens/genres/GenresScreen.qml",
        "GenreScreen": "qrc:/qt-project.org/imports/Sonarell/GenreScreen/GenreScreen.qml",
        "FoldersScreen": "qrc:/qt-project.org/imports/Sonarell/LibraryScreens/folders/FoldersScreen.qml",
        "TracksScreen": "qrc:/qt-project.org/imports/Sonarell/LibraryScreens/qml/TracksScreen.qml",
        "SearchScreen": "qrc:/qt-project.org/imports/Sonarell/LibraryScreens/qml/SearchScreen.qml",
        "SearchItemsScreen": "qrc:/qt-project.org/imports/Sonarell/LibraryScreens/qml/SearchItemsScreen.qml",
        "TagEditorScreen": "qrc:/qt-project.org/imports/Sonarell/TagEditor/TagEditorScreen.qml",
        "FileInfoScreen": "qrc:/qt-project.org/imports/Sonarell/FileInfo/FileInfoScreen.qml",
        "SettingsScreen": "qrc:/qt-project.org/imports/Sonarell/Settings/SettingsScreen.qml",
        "InaccessibleDirectoriesScreen": "qrc:/qt-project.org/imports/Sonarell/Inaccessible/InaccessibleDirectoriesScreen.qml",
        "AboutScreen": "qrc:/qt-project.org/imports/Sonarell/Ui/about/AboutScreen.qml",
        "DirectoryPickerScreen": "qrc:/qt-project.org/imports/Sonarell/Ui/directory_picker/DirectoryPickerScreen.qml",
        "NowPlayingScreen": "qrc:/qt-project.org/imports/Sonarell/NowPlaying/NowPlayingScreen.qml",
        "NowPlayingLyricsScreen": "qrc:/qt-project.org/imports/Sonarell/NowPlaying/NowPlayingLyricsScreen.qml"
    })
    property var screenComponents: ({})

    function componentFor(page) {
        if (page.view === "NotFoundPage")
            return notFoundComponent
        const url = screenUrls[page.view]
        if (url) {
            let component = screenComponents[page.view]
            if (!component) {
                component = Qt.createComponent(url)
                screenComponents[page.view] = component
            }
            if (component.status === Component.Ready)
                return component
        }
        return placeholderComponent
    }

    function folderBack() {
        const path = Router.location.split("?")[0]
        return path.endsWith("/folders") && FileExplorerHooks.historyBack()
    }

    // The update check's dialog, over every page.
    UpdateDialog {}

    HomeShell {
        id: home
        visible: false
        duration: root.mediumDuration
        componentFor: root.componentFor
    }

    // Every key the focused view does not take reaches the global shortcuts.
    KeyboardShortcutsListener {
        anchors.fill: parent
        // Escape leaves a pushed page as its back control does (an open
        // dialog closes first; on the mobile layout the now-playing bar's
        // queue panel closes, then the grown bar shrinks). On the folders
        // tab the folder browser steps back through its folders first, as
        // the mouse's back button does.
        Keys.onEscapePressed: (event) => {
            event.accepted = event.modifiers === Qt.NoModifier
                && (NowPlayingMobileNotifier.back() || root.folderBack() || Router.pop())
        }

        RouterStack {
            id: rootStack
            objectName: "rootStack"
            anchors.fill: parent
            duration: root.mediumDuration
            viewFor: page => page.key === "home-shell" ? home : root.componentFor(page)
            pages: Router.rootPages
        }
    }
}
