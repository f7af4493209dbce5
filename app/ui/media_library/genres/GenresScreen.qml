import QtQuick
import QtQuick.Controls
import Sonarell.Layouts
import Sonarell.Utils
import Sonarell.LibraryScreens

// The genres tab: every genre of the library as a grid of coloured cards
// under the tab's header row.
//
// The grid is built afresh when the genre sort type, its direction or the
// number of genres changes; its offset is kept under the tab's page-storage
// key and taken over by the new grid. Other library changes redraw the tiles
// in place.
Page {
    id: screen
    objectName: "genresScreen"

    property var page: null
    title: page ? page.title : ""
    background: null

    // The location whose last segment names the tab.
    property string location: "/media-library/genres"
    readonly property string storageKey: "media-library-genres"
    readonly property alias genres: genres
    readonly property Flickable flickable: body.item
    readonly property Item view: body.item
    readonly property string viewKey: "grid-" + genres.key

    GenresModel {
        id: genres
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
        GenreItem {
            property int section: 0
            property int item: 0
            readonly property var entry: { genres.revision; return genres.entry(item) }
            name: entry.valid ? entry.name : ""
            title: entry.valid ? entry.title : ""
            color: entry.valid ? entry.color : "transparent"
            textColor: entry.valid ? entry.textColor : "white"
        }
    }

    Component {
        id: gridView
        ScrollViewBuilder {
            id: grid
            objectName: "genresGrid"
            // Read again when the window's width or the stored column count changes.
            readonly property var helper: { screen.width; LibraryChrome.revision; return ScrollViewBuilderHelper.genre() }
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
            itemCounts: [genres.count]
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
            labelProvider: (section, item) => genres.label(item)
            headerDelegate: headerComponent
            itemDelegate: cellComponent
        }
    }
}
