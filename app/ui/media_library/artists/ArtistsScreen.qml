import QtQuick
import QtQuick.Controls
import Sonarell.Layouts
import Sonarell.Utils
import Sonarell.LibraryScreens

// The artists tab: every artist of the library as a grid of round tiles under
// the tab's header row.
//
// The grid is built afresh when the artist sort type, its direction or the
// number of artists changes; its offset is kept under the tab's page-storage
// key and taken over by the new grid. Other library changes redraw the tiles
// in place.
Page {
    id: screen
    objectName: "artistsScreen"

    property var page: null
    title: page ? page.title : ""
    background: null

    // The location whose last segment names the tab.
    property string location: "/media-library/artists"
    readonly property string storageKey: "media-library-artists"
    readonly property alias artists: artists
    readonly property Flickable flickable: body.item
    readonly property Item view: body.item
    readonly property string viewKey: "grid-" + artists.key

    ArtistsModel {
        id: artists
        Component.onCompleted: followApplicationLibrary()
    }

    // The key of the grid shown now.
    property string builtKey: ""

    function rebuild() {
        if (builtKey === viewKey)
            return
        builtKey = viewKey
        body.sourceComponent = undefined
        body.sourceComponent = gridView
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
        ArtistItem {
            property int section: 0
            property int item: 0
            readonly property var entry: { artists.revision; return artists.entry(item) }
            name: entry.valid ? entry.name : ""
            title: entry.valid ? entry.title : ""
            cover: { artists.coverRevision; return artists.cover(item) }
        }
    }

    Component {
        id: gridView
        ScrollViewBuilder {
            id: grid
            objectName: "artistsGrid"
            // Read again when the window's width or the stored column count changes.
            readonly property var helper: { screen.width; LibraryChrome.revision; return ScrollViewBuilderHelper.artist() }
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
            itemCounts: [artists.count]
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
            labelProvider: (section, item) => artists.label(item)
            headerDelegate: headerComponent
            itemDelegate: cellComponent
        }
    }
}
