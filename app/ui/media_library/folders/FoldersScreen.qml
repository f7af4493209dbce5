import QtQuick
import QtQuick.Controls
import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.State
import Sonarell.Ui
import Sonarell.Utils
import Sonarell.LibraryScreens

// The folders tab: the library's music folders in the folder browser, each
// folder with its sub-folders and only those files that are library tracks,
// as a table (title, artists, album, genres, year) or as a grid of tiles.
// A tap plays the file (with the folder's other files after it when
// MEDIA_LIBRARY_ADD_PLAYLIST_TO_NOW_PLAYING is on); files have the track
// menu and take part in the selection, folders have the folder menu. The
// view settings are FileExplorerNotifier's; the column widths are saved one
// quiet second after the last change. A new library snapshot (a scan) lists
// the shown folder again.
Page {
    id: screen
    objectName: "foldersScreen"

    property var page: null
    title: page ? page.title : ""
    // The library location of the tab (the header's sort control reads it).
    property string location: page && page.location ? page.location : "/media-library/folders"
    readonly property alias explorer: explorer
    // The browser's scrolling view (the grid, or the table's rows or list),
    // which the library frame and the mobile now-playing bar follow.
    readonly property Flickable flickable: {
        const view = explorer.view
        if (!view)
            return null
        if (view instanceof Flickable)
            return view
        const table = view.view
        if (!table)
            return null
        return table.list instanceof Flickable ? table.list
             : table.dataView instanceof Flickable ? table.dataView : null
    }
    readonly property alias folders: folders
    readonly property alias saver: saver
    // The listing shown last.
    property var listing: ({ files: [], directories: [] })
    readonly property string countText: folders.countText(listing.directories.length, listing.files.length)
    // The data-column widths: the stored ones when usable, else shares of
    // the window's width, read once the tab has a size.
    property var columnWidths: []
    function readColumnWidths() {
        const reference = Window.window ? Window.window.width : width
        if (columnWidths.length === 0 && reference > 0)
            columnWidths = saver.initialWidths(reference)
    }
    onWidthChanged: readColumnWidths()

    background: Rectangle { color: Layouts.theme.scaffoldBackgroundColor }

    FoldersModel {
        id: folders
        sortType: FileExplorerNotifier.sortType
        mobile: Rendering.isMobile
        Component.onCompleted: followApplicationLibrary()
    }

    TracksColumnWidthsSaver {
        id: saver
        table: TracksColumnWidthsSaver.Folders
    }
    Component.onCompleted: readColumnWidths()
    Component.onDestruction: saver.dispose()

    // Opens the page of a tapped artist, album or genre.
    function openLink(link) {
        if (!link)
            return
        if (link.kind === "artist")
            LibraryNavigation.navigateToArtist(link.artist)
        else if (link.kind === "album")
            LibraryNavigation.navigateToAlbum(link.album, link.albumArtist, link.year)
        else if (link.kind === "genre")
            LibraryNavigation.navigateToGenre(link.genre)
    }

    FileExplorer {
        id: explorer
        anchors.fill: parent
        source: folders
        viewType: FileExplorerNotifier.viewType
        sortType: FileExplorerNotifier.sortType
        sortAscending: FileExplorerNotifier.sortAscending
        showHiddenFiles: FileExplorerNotifier.showHiddenFiles
        // The top of the browser, where the library folders are listed.
        rootLabel: Localization.FOLDERS
        rootDirectories: folders.rootDirectories
        columnLabels: Rendering.isMobile ? [Localization.TITLE, Localization.ARTISTS]
                                         : [Localization.TITLE, Localization.ARTISTS, Localization.ALBUM,
                                            Localization.GENRES, Localization.YEAR]
        emptyComponent: FoldersNoItemsBanner {}
        failedComponent: FoldersNoItemsBanner {
            objectName: "foldersUnreadableBanner"
            title: Localization.FOLDERS_UNREADABLE_TITLE
            subtitle: Localization.FOLDERS_UNREADABLE_SUBTITLE
        }
        headerComponent: Rendering.isMobile ? mobileHeader : desktopHeader
        cellComponent: cell
        leadingComponent: cover
        itemSelectionInvoked: !Rendering.isMobile || !Selection.empty
        reloadToken: folders.reloadToken
        padding: Rendering.mediaLibraryScrollViewBuilderPadding
        bottomClearance: Rendering.libraryFloatingButtonClearance
        headerHeight: Rendering.isMobile ? 56 : 52
        columnWidths: screen.columnWidths
        // History steps only while the tab is what the user sees.
        active: Router.location.split("?")[0] === screen.location.split("?")[0]
        onViewTypeToggled: (viewType) => FileExplorerNotifier.chooseViewType(viewType)
        onShowHiddenFilesToggled: (show) => FileExplorerNotifier.chooseShowHiddenFiles(show)
        onColumnWidthsReported: (widths) => {
            screen.columnWidths = widths
            saver.report(widths)
        }
        // The back arrow at the virtual root: the tab is the bottom page of
        // its stack, so this leaves it only when something lies beneath.
        onBackRequested: Router.pop()
        onOrdered: (files, directories) => screen.listing = { files: files, directories: directories }
        onLinkActivated: (link) => screen.openLink(link)
    }

    Component {
        id: cell
        TappableText {
            objectName: "foldersTableCell"
            property var value
            property int row: -1
            segments: value && value.segments ? value.segments : []
            separator: value ? value.separator : undefined
            font: Layouts.theme.textTheme.bodyMedium.font
            color: Layouts.theme.textTheme.bodyMedium.color
            onActivated: (link) => screen.openLink(link)
        }
    }

    // A track's cover, decoded off the interface thread at 192 high.
    Component {
        id: cover
        Image {
            objectName: "foldersCover"
            asynchronous: true
            cache: false
            fillMode: Image.PreserveAspectCrop
            sourceSize.height: 192
        }
    }

    Component {
        id: desktopHeader
        DesktopMediaLibraryHeader {
            location: screen.location
        }
    }

    // The mobile header: the listing's counts and the sort control.
    Component {
        id: mobileHeader
        MobileMediaLibraryHeader {
            location: screen.location
            count: Label {
                objectName: "foldersCountText"
                text: screen.countText
                textFormat: Text.PlainText
                elide: Text.ElideRight
                verticalAlignment: Text.AlignVCenter
                font: Layouts.theme.textTheme.bodyMedium.font
                color: Layouts.theme.textTheme.bodyMedium.color
            }
        }
    }
}
