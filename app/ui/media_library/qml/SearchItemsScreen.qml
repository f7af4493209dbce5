import QtQuick
import QtQuick.Controls
import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.Ui
import Sonarell.Utils
import Sonarell.LibraryScreens

// Every search result of one kind under the title "Results for …": a grid of
// tiles for albums, artists or genres, the tracks table for tracks, nothing
// for an unknown kind. Grid and table reuse their delegates, so tens of
// thousands of items stay cheap. The page is the plain content screen: the
// caption, the title, the back control and the results as its body.
ContentScreen {
    id: screen
    objectName: "searchItemsScreen"

    // The router's page; its extra holds the query and the items.
    property var page: null
    property string query: source.query
    property var items: source.items

    SearchItemsSource {
        id: source
        extra: screen.page ? screen.page.extra : null
    }

    // RESULTS_FOR_QUERY with its placeholder "QUERY" (quotes included)
    // replaced by the query in one pass: nothing in the query is expanded.
    readonly property string titleText: Localization.RESULTS_FOR_QUERY.split('"QUERY"').join(query)
    readonly property bool isTracks: items !== null && items.sortKey !== undefined
    readonly property int kind: items && !isTracks ? items.kind : -1

    caption: "Sonarell Music"
    title: titleText
    back: true
    // The grid or table scrolls itself.
    flickable: body.item instanceof Flickable ? body.item : null
    content: Loader {
        id: body
        objectName: "searchItemsBody"
        sourceComponent: screen.isTracks ? tracksComponent : screen.kind >= 0 ? gridComponent : null
    }

    Component {
        id: tracksComponent
        TracksTable {
            tracks: screen.items
        }
    }

    Component {
        id: gridComponent
        DefaultGridView {
            id: grid
            objectName: "searchItemsGrid"
            // The kind's tile size and span (read again when the window's
            // width or a stored column count changes), laid out as the
            // library's grids are: a span's tiles share the width between
            // equal margins; without one, as many tiles of their own size
            // as fit, centred.
            readonly property var helper: {
                screen.width
                LibraryChrome.revision
                return screen.kind === 0 ? ScrollViewBuilderHelper.album()
                     : screen.kind === 1 ? ScrollViewBuilderHelper.artist() : ScrollViewBuilderHelper.genre()
            }
            readonly property real gap: Rendering.margin
            readonly property int span: helper.hasSpan ? helper.span : 0
            readonly property int columns: {
                if (span >= 1)
                    return span
                const fitting = helper.itemWidth > 0 ? Math.floor((width - gap) / (helper.itemWidth + gap)) : 1
                return fitting >= 2 ? fitting : 2
            }
            readonly property bool stretched: span >= 1 || Math.floor((width - gap) / (helper.itemWidth + gap)) < 2
            readonly property real spacing: span === 1 ? 0 : gap
            readonly property real tileWidth: stretched
                ? Math.max(0, span === 1 ? width : (width - (columns + 1) * gap) / columns) : helper.itemWidth
            readonly property real tileHeight: span === 1 || helper.itemWidth <= 0 ? helper.itemHeight
                : stretched ? tileWidth * helper.itemHeight / helper.itemWidth : helper.itemHeight
            // The view counts its columns from the width and the cell: a
            // cell a hair narrower than tile and gap (the count is not lost
            // to rounding), or wider where the width would hold one more.
            readonly property real cellSize: Math.max(tileWidth + spacing - 0.01, width / (columns + 1) + 0.01)
            topMargin: Rendering.margin
            leftMargin: Math.max(0, (width - (columns - 1) * cellSize - tileWidth) / 2)
            cellWidth: cellSize
            cellHeight: tileHeight + spacing
            flickableDirection: Flickable.VerticalFlick
            reuseItems: true
            clip: true
            model: screen.items
            ScrollBar.vertical: ScrollBar {}
            delegate: screen.kind === 0 ? albumTile : screen.kind === 1 ? artistTile : screen.kind === 2 ? genreTile : nameTile
        }
    }

    // An album is the album tile: its cover, a tap opens the album and the
    // secondary click its menu.
    Component {
        id: albumTile
        AlbumItem {
            required property var model
            objectName: "searchAlbumTile"
            title: model.title
            subtitle: model.subtitle
            album: model.name
            albumArtist: model.albumArtist
            year: model.year
            cover: model.cover
            outlined: false
            itemWidth: GridView.view ? GridView.view.tileWidth : Rendering.albumTileWidth
            itemHeight: GridView.view ? GridView.view.tileHeight : Rendering.albumTileHeight
        }
    }

    // Artist and genre results in their own tiles.
    Component {
        id: artistTile
        ArtistItem {
            required property var model
            name: model.name
            title: model.title
            cover: model.cover
            itemWidth: GridView.view ? GridView.view.tileWidth : 142
            itemHeight: GridView.view ? GridView.view.tileHeight : 178
        }
    }
    Component {
        id: genreTile
        GenreItem {
            required property var model
            name: model.name
            title: model.title
            color: model.color
            textColor: model.textColor
            itemWidth: GridView.view ? GridView.view.tileWidth : 142
            itemHeight: GridView.view ? GridView.view.tileHeight : 142
        }
    }
    Component {
        id: nameTile
        NameTile {
            required property var model
            readonly property var grid: GridView.view
            title: model.title
            subtitle: model.subtitle
            width: grid ? grid.tileWidth : 0
            height: grid ? grid.tileHeight : 0
            onClicked: {
                if (screen.kind === 0)
                    LibraryNavigation.navigateToAlbum(model.name, model.albumArtist, model.year)
                else if (screen.kind === 1)
                    LibraryNavigation.navigateToArtist(model.name)
                else if (screen.kind === 2)
                    LibraryNavigation.navigateToGenre(model.name)
            }
        }
    }
}
