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
            readonly property real tileWidth: screen.kind === 0 ? Rendering.albumTileWidth : 142
            readonly property real tileHeight: screen.kind === 0 ? Rendering.albumTileHeight : screen.kind === 1 ? 178 : 142
            topMargin: Rendering.margin
            leftMargin: Rendering.margin
            cellWidth: tileWidth + Rendering.margin
            cellHeight: tileHeight + Rendering.margin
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
            itemWidth: 142
            itemHeight: 178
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
            itemWidth: 142
            itemHeight: 142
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
