import QtQuick
import QtQuick.Controls
import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.Ui
import Sonarell.Utils
import Sonarell.LibraryScreens

// The library search: up to 20 results of each kind in sections (albums,
// artists, genres, tracks), with a show-all button on a section that has
// more. SearchBanner before anything is typed, SearchNoItemsBanner while
// nothing matches.
Page {
    id: screen
    objectName: "searchScreen"

    property var page: null
    title: page ? page.title : ""
    property string query: page && page.query && page.query.query !== undefined ? page.query.query : ""
    readonly property alias results: results
    // The scrolling list, which the library frame follows (the mobile search
    // bar slides out as it scrolls).
    readonly property Flickable flickable: resultsList
    // Room above the first section: on the mobile tab it starts under the
    // floating search bar; the search bar's own view lays it under its field.
    property real listTopPadding: Rendering.mediaLibraryScrollViewBuilderPadding.top

    SearchResultsModel {
        id: results
        query: screen.query
    }

    // Opens the page of a result tile: the album, artist or genre.
    function openTile(kind, model) {
        if (kind === 0)
            LibraryNavigation.navigateToAlbum(model.name, model.albumArtist, model.year)
        else if (kind === 1)
            LibraryNavigation.navigateToArtist(model.name)
        else if (kind === 2)
            LibraryNavigation.navigateToGenre(model.name)
    }

    SearchBanner {
        anchors.fill: parent
        visible: screen.query.length === 0
    }
    SearchNoItemsBanner {
        anchors.fill: parent
        visible: screen.query.length > 0 && results.empty
    }

    component SectionHeader: Item {
        id: sectionHeader
        property string text
        property bool more: false
        property int kind: 0
        width: parent ? parent.width : 0
        height: 56
        SubHeader {
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: Rendering.label(sectionHeader.text)
        }
        ShowAllButton {
            objectName: "showAllButton"
            visible: sectionHeader.more
            anchors.right: parent.right
            anchors.rightMargin: Rendering.margin
            anchors.verticalCenter: parent.verticalCenter
            onClicked: results.requestShowAll(sectionHeader.kind)
        }
    }

    component TileSection: Column {
        id: section
        property string text
        property bool more
        property int kind
        property var model
        property real tileWidth
        property real tileHeight
        // The tile of one result; by default a name tile that opens the page.
        property Component tile: nameTile
        width: parent ? parent.width : 0
        visible: model && model.count > 0
        SectionHeader { text: section.text; more: section.more; kind: section.kind }
        DefaultListView {
            objectName: "searchSectionList"
            width: section.width
            height: section.tileHeight + Rendering.margin
            orientation: ListView.Horizontal
            reuseItems: true
            clip: true
            spacing: Rendering.margin
            leftMargin: Rendering.margin
            rightMargin: Rendering.margin
            model: section.model
            delegate: section.tile
        }
    }

    Component {
        id: nameTile
        NameTile {
            required property var model
            readonly property var section: ListView.view ? ListView.view.parent : null
            title: model.title
            subtitle: model.subtitle
            width: section ? section.tileWidth : 0
            height: section ? section.tileHeight : 0
            onClicked: screen.openTile(section.kind, model)
        }
    }
    // An album result is the album tile: its cover, a tap opens the album
    // and the secondary click its menu.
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

    // The tiles of artist and genre results.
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

    DefaultFlickable {
        id: resultsList
        objectName: "searchList"
        anchors.fill: parent
        visible: screen.query.length > 0 && !results.empty
        contentHeight: column.height
        // Room under the last row, so that its menu button can scroll clear
        // of the library's floating button.
        bottomMargin: 72
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            width: resultsList.width
            topPadding: screen.listTopPadding

            TileSection {
                objectName: "albumsSection"
                text: Localization.ALBUMS; more: results.hasMoreAlbums; kind: 0; model: results.albums
                tileWidth: Rendering.albumTileWidth; tileHeight: Rendering.albumTileHeight
                tile: albumTile
            }
            TileSection {
                objectName: "artistsSection"
                text: Localization.ARTISTS; more: results.hasMoreArtists; kind: 1; model: results.artists
                tileWidth: 142; tileHeight: 178; tile: artistTile
            }
            TileSection {
                objectName: "genresSection"
                text: Localization.GENRES; more: results.hasMoreGenres; kind: 2; model: results.genres
                tileWidth: 142; tileHeight: 142; tile: genreTile
            }
            Column {
                objectName: "tracksSection"
                width: column.width
                visible: results.tracks.count > 0
                SectionHeader { text: Localization.TRACKS; more: results.hasMoreTracks; kind: 3 }
                // Every row it holds (21 at most) and the header row, plus
                // the header divider; it never scrolls on its own.
                TracksTable {
                    width: column.width
                    height: (results.tracks.count + 1) * rowHeight + 1
                    interactive: false
                    tracks: results.tracks
                }
            }
        }
    }
}
