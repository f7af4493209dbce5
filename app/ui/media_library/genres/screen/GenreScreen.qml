import QtQuick
import QtQuick.Controls

import Sonarell.GenreScreen
import Sonarell.Layouts
import Sonarell.LibraryScreens
import Sonarell.Localization
import Sonarell.State
import Sonarell.Ui
import Sonarell.Utils

// The page of one genre: a card in the genre's colour bearing its name, the
// track count, four actions on all of the genre's tracks and the table of
// its tracks. Built from the route's GenrePathExtra; the page's colours are
// the two genre colours, never taken from a picture. Names are plain text.
Item {
    id: screen
    objectName: "genreScreen"

    // The router's page (its extra is the GenrePathExtra).
    property var page: null
    readonly property alias genre: genreModel
    readonly property alias hero: heroPage
    readonly property bool mobile: Rendering.isMobile
    // The page's scrolling view on mobile, which the now-playing bar follows.
    readonly property Flickable flickable: heroPage.pageFlickable

    GenreScreenModel {
        id: genreModel
        extra: screen.page ? screen.page.extra : null
    }

    // The menu of one row's track.
    TrackMenuProvider {
        id: rowMenu
    }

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

    Instantiator {
        id: actionList
        model: 4
        delegate: Action {
            required property int index
            icon.name: genreModel.actionIcon(index)
            text: { Localization.PLAY_NOW; return genreModel.actionLabel(index) }
            onTriggered: genreModel.runAction(index)
        }
    }

    // Desktop: a card in the genre's colour, at most 360 square, with the
    // name in the headline style; mobile: the colour fills the hero.
    Component {
        id: colourCard
        Item {
            objectName: "genreColourView"
            readonly property real side: Math.min(width, height, 360)
            Card {
                id: card
                objectName: "genreColourCard"
                anchors.centerIn: parent
                width: screen.mobile ? parent.width : parent.side
                height: screen.mobile ? parent.height : parent.side
                color: genreModel.color
                elevation: screen.mobile ? 0 : Layouts.theme.card.elevation > 0 ? Layouts.theme.card.elevation : 4
                Text {
                    objectName: "genreScreenName"
                    width: card.width
                    height: card.height
                    padding: 16
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    text: genreModel.title
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    maximumLineCount: 3
                    font: Layouts.theme.textTheme.headlineLarge.font
                    color: genreModel.textColor
                }
            }
        }
    }

    // The cells of the table: tappable title and album.
    Component {
        id: tappableCell
        TappableText {
            objectName: "genreTrackCell"
            property var value
            property int row: -1
            segments: value ? value.segments : []
            separator: value ? value.separator : undefined
            onActivated: link => screen.openLink(link)
        }
    }

    Item {
        id: tracksTab
        objectName: "genreTracksTab"
        // On mobile the rows are a section of the page's scroll view.
        implicitHeight: screen.mobile && table.view ? table.view.implicitHeight : 0

        ListItemTable {
            id: table
            objectName: "genreTracksTable"
            anchors.fill: parent
            anchors.margins: screen.mobile ? 0 : 16
            pageSection: screen.mobile
            pageFlickable: screen.mobile ? heroPage.pageFlickable : null
            // The page scrolls the rows; the list itself takes no drags.
            scrollable: !screen.mobile
            model: genreModel
            columnLabels: [Localization.TRACK, Localization.ALBUM]
            cellRoles: ["title", "album"]
            cellComponents: [tappableCell, tappableCell]
            leadingRole: "number"
            selectionNotifier: Selection
            isItemSelectable: i => !screen.mobile || !Selection.empty
            isItemSelected: i => genreModel.isSelected(i)
            popupMenuItemsBuilder: i => {
                genreModel.prepareTrackMenu(rowMenu, i)
                return rowMenu.popupMenuItems().map(item => ({ value: item.value, text: item.label, icon: item.icon }))
            }
            onTapped: i => genreModel.openRow(i)
            onPopupMenuItemSelected: (i, value) => {
                genreModel.prepareTrackMenu(rowMenu, i)
                rowMenu.handlePopupMenuAction(value)
            }
            onItemSelectionChanged: (i, selected) => genreModel.setSelected(i, selected)
        }
    }

    HeroContentScreen {
        id: heroPage
        objectName: "genreHero"
        anchors.fill: parent
        palette: genreModel.palette
        framed: true
        hero: colourCard
        caption: "Sonarell Music"
        title: genreModel.title
        subtitle: genreModel.subtitle
        actions: actionList.count === 4 ? [actionList.objectAt(0), actionList.objectAt(1), actionList.objectAt(2),
                                          actionList.objectAt(3)] : []
        tabLabels: [""]
        tabChildren: [tracksTab]
        back: true
    }
}
