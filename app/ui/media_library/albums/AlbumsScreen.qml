import QtQuick
import QtQuick.Controls
import Sonarell.Layouts
import Sonarell.Utils
import Sonarell.LibraryScreens

// The albums tab: every album of the library as a grid of tiles under the
// tab's header row, or, sorted by album artist on the desktop, the grouped
// view (album artists at the left, their albums at the right).
//
// The grid is built afresh when the album sort type, its direction or the
// number of albums changes; its offset is kept under the tab's page-storage
// key and taken over by the new grid. Other library changes redraw the tiles
// in place.
Page {
    id: screen
    objectName: "albumsScreen"

    property var page: null
    title: page ? page.title : ""
    background: null

    // The location whose last segment names the tab.
    property string location: "/media-library/albums"
    readonly property string storageKey: "media-library-albums"
    readonly property alias albums: albums
    readonly property bool groupedLayout: albums.grouped && Rendering.isDesktop
    // The scrolling view shown now (the grid, or the grouped view's albums).
    readonly property Flickable flickable: body.item ? body.item.flickable : null
    readonly property Item view: body.item
    // The key the shown view was built for.
    readonly property string viewKey: groupedLayout ? "grouped-" + albums.sortKey : "grid-" + albums.key

    AlbumsModel {
        id: albums
        Component.onCompleted: followApplicationLibrary()
    }

    // The key of the view shown now.
    property string builtKey: ""

    function rebuild() {
        if (builtKey === viewKey)
            return
        builtKey = viewKey
        body.sourceComponent = undefined
        body.sourceComponent = groupedLayout ? groupedView : gridView
    }
    onViewKeyChanged: rebuild()
    Component.onCompleted: rebuild()

    Loader {
        id: body
        anchors.fill: parent
    }

    Component {
        id: headerComponent
        Item {
            property int section: 0
            property real headerExtent: 0
            DesktopMediaLibraryHeader {
                anchors.fill: parent
                visible: Rendering.isDesktop
                location: screen.location
            }
            Loader {
                anchors.fill: parent
                active: Rendering.isMobile
                sourceComponent: MobileMediaLibraryHeader {
                    location: screen.location
                }
            }
        }
    }

    Component {
        id: cellComponent
        AlbumItem {
            property int section: 0
            property int item: 0
            readonly property var entry: { albums.revision; return albums.entry(section, item) }
            title: entry.valid ? entry.title : ""
            subtitle: entry.valid ? entry.subtitle : ""
            album: entry.valid ? entry.album : ""
            albumArtist: entry.valid ? entry.albumArtist : ""
            year: entry.valid ? entry.year : 0
            cover: entry.valid ? entry.cover : ""
        }
    }

    Component {
        id: gridView
        ScrollViewBuilder {
            id: grid
            objectName: "albumsGrid"
            readonly property Flickable flickable: grid
            // Read again when the window's width or the stored column count changes.
            readonly property var helper: { screen.width; LibraryChrome.revision; return ScrollViewBuilderHelper.album() }
            readonly property var padding: Rendering.mediaLibraryScrollViewBuilderPadding

            margin: Rendering.margin
            span: helper.hasSpan ? helper.span : 0
            itemWidth: helper.itemWidth
            itemHeight: helper.itemHeight
            labelFont: Layouts.theme.textTheme[helper.labelStyle] ? Layouts.theme.textTheme[helper.labelStyle].font
                                                                 : Layouts.theme.textTheme.bodyLarge.font
            // On the desktop the tiles start under the header's buttons,
            // whatever the width; the room left goes to the right.
            alignment: Rendering.isDesktop ? SectionedLayout.Start : SectionedLayout.Center
            headers: true
            headerExtent: Rendering.isMobile ? 56 : 52
            headerPadding: ({ left: 0, top: 0, right: 0, bottom: 0 })
            sectionCount: 1
            itemCounts: [albums.count]
            leftPadding: padding.left
            topPadding: padding.top
            // The thumb travels below the search bar and the count and sort
            // row, not under or over them.
            scrollbarTopInset: padding.top + headerExtent
            rightPadding: padding.right
            // Room for the floating button at the tab's foot.
            bottomPadding: padding.bottom + Rendering.libraryFloatingButtonClearance
            storageKey: screen.storageKey
            scrollbarLabel: true
            labelProvider: (section, item) => albums.label(section, item)
            headerDelegate: headerComponent
            itemDelegate: cellComponent
        }
    }

    Component {
        id: groupedView
        DesktopAlbumsArtistsScreen {
            albums: screen.albums
            location: screen.location
            storageKey: screen.storageKey
            libraryHeader: headerComponent
            albumCell: cellComponent
        }
    }
}
