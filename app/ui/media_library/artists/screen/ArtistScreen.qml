import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Qt5Compat.GraphicalEffects

import Sonarell.ArtistScreen
import Sonarell.Layouts
import Sonarell.LibraryScreens
import Sonarell.Localization
import Sonarell.State
import Sonarell.Ui
import Sonarell.Utils

// The page of one artist: the artist's picture with its edit, remove and
// refresh buttons, the album and track counts, four actions on all of the
// artist's tracks, and two tabs: the artist's albums and the artist's tracks.
// Built from the route's ArtistPathExtra. Names are plain text everywhere.
Item {
    id: screen
    objectName: "artistScreen"

    // The router's page (its extra is the ArtistPathExtra).
    property var page: null
    readonly property alias artist: artistModel
    readonly property alias hero: heroPage
    readonly property bool mobile: Rendering.isMobile
    // The page's scrolling view on mobile, which the now-playing bar follows.
    readonly property Flickable flickable: heroPage.pageFlickable

    ArtistScreenModel {
        id: artistModel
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
            icon.name: artistModel.actionIcon(index)
            text: { Localization.PLAY_NOW; return artistModel.actionLabel(index) }
            onTriggered: artistModel.runAction(index)
        }
    }

    // A round button on a 26 % black circle: a white 16 px icon with 4 of
    // padding; it takes taps within a radius of 16.
    component PictureButton: Item {
        id: button
        property string iconName
        signal clicked()
        width: 24
        height: 24
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: Qt.rgba(0, 0, 0, 0.26)
        }
        IconButton {
            anchors.centerIn: parent
            width: 32
            height: 32
            iconName: button.iconName
            iconSize: 16
            iconColor: "white"
            splashRadius: 12
            focusPolicy: Qt.NoFocus
            onClicked: button.clicked()
        }
    }

    // Edit, remove and refresh, 8 apart; nothing while pictures are off.
    Component {
        id: pictureActions
        Row {
            objectName: "artistPictureActions"
            spacing: 8
            visible: artistModel.picturesEnabled
            PictureButton {
                objectName: "editPictureButton"
                iconName: "edit"
                onClicked: artistModel.editPicture()
            }
            PictureButton {
                objectName: "removePictureButton"
                iconName: "close"
                onClicked: artistModel.removePicture()
            }
            PictureButton {
                objectName: "refreshPictureButton"
                iconName: "refresh"
                onClicked: artistModel.refreshPicture()
            }
        }
    }

    // The picture in a round card (desktop), or filling the hero (mobile);
    // the picture buttons at its bottom right (desktop) or 20 from the
    // bottom left (mobile).
    Component {
        id: pictureView
        Item {
            objectName: "artistPictureView"
            readonly property real side: Math.min(width, height)
            Item {
                id: stack
                anchors.centerIn: parent
                width: screen.mobile ? parent.width : parent.side
                height: screen.mobile ? parent.height : parent.side

                // The raised look: faint rings around the card, the lower
                // one a little darker.
                Rectangle {
                    visible: !screen.mobile
                    anchors.fill: parent
                    anchors.margins: -2
                    anchors.topMargin: 0
                    anchors.bottomMargin: -4
                    radius: width / 2
                    color: Layouts.withOpacity(Layouts.theme.shadowColor, 0.10)
                    antialiasing: true
                }
                Rectangle {
                    visible: !screen.mobile
                    anchors.fill: parent
                    anchors.margins: -1
                    radius: width / 2
                    color: Layouts.withOpacity(Layouts.theme.shadowColor, 0.12)
                    antialiasing: true
                }
                Rectangle {
                    objectName: "artistPictureCard"
                    visible: !screen.mobile
                    anchors.fill: parent
                    radius: width / 2
                    color: Layouts.theme.card.color.a > 0 ? Layouts.theme.card.color : Layouts.theme.cardColor
                    antialiasing: true
                }
                ArtistImage {
                    id: picture
                    objectName: "artistScreenPicture"
                    anchors.centerIn: parent
                    width: screen.mobile ? parent.width : Math.max(0, parent.width - 16)
                    height: screen.mobile ? parent.height : Math.max(0, parent.height - 16)
                    cover: artistModel.cover
                    layer.enabled: !screen.mobile
                    layer.effect: OpacityMask {
                        maskSource: Rectangle {
                            width: picture.width
                            height: picture.height
                            radius: width / 2
                        }
                    }
                }
                Loader {
                    sourceComponent: pictureActions
                    x: screen.mobile ? 20 : parent.width - width
                    y: parent.height - height - (screen.mobile ? 20 : 0)
                }
            }
        }
    }

    // The cells of the table: tappable title and album.
    Component {
        id: tappableCell
        TappableText {
            objectName: "artistTrackCell"
            property var value
            property int row: -1
            segments: value ? value.segments : []
            separator: value ? value.separator : undefined
            onActivated: link => screen.openLink(link)
        }
    }

    Component {
        id: albumCell
        AlbumItem {
            property int section: 0
            property int item: 0
            readonly property var entry: { artistModel.albumsRevision; return artistModel.albumEntry(item) }
            outlined: true
            // The tab's content sits on the page's card.
            backgroundColor: Layouts.theme.card.color.a > 0 ? Layouts.theme.card.color : Layouts.theme.cardColor
            title: entry.valid ? entry.title : ""
            subtitle: entry.valid ? entry.subtitle : ""
            album: entry.valid ? entry.album : ""
            albumArtist: entry.valid ? entry.albumArtist : ""
            year: entry.valid ? entry.year : 0
            cover: entry.valid ? entry.cover : ""
        }
    }

    Item {
        id: albumsTab
        objectName: "artistAlbumsTab"
        // On mobile the tiles are a section of the page's scroll view.
        implicitHeight: screen.mobile ? albumGrid.implicitHeight : 0

        ScrollViewBuilder {
            id: albumGrid
            objectName: "artistAlbumsGrid"
            anchors.fill: parent
            shrinkWrap: screen.mobile
            viewport: screen.mobile ? heroPage.pageFlickable : null
            // The page scrolls the tiles; the grid itself takes no drags.
            interactive: !screen.mobile
            // On mobile the page shows at once and its tiles follow, a row
            // a frame.
            rowsPerFrame: screen.mobile ? 1 : 0
            readonly property var helper: { screen.width; LibraryChrome.revision; return ScrollViewBuilderHelper.album() }
            margin: Rendering.margin
            span: helper.hasSpan ? helper.span : 0
            itemWidth: helper.itemWidth
            itemHeight: helper.itemHeight
            alignment: SectionedLayout.Start
            headers: false
            headerExtent: 0
            sectionCount: 1
            itemCounts: [artistModel.albumCount]
            topPadding: Rendering.margin
            itemDelegate: albumCell
        }
    }

    Item {
        id: tracksTab
        objectName: "artistTracksTab"
        // On mobile the rows are a section of the page's scroll view.
        implicitHeight: screen.mobile && table.item && table.item.view ? table.item.view.implicitHeight : 0
        // On mobile the table is made the first time its tab shows, so that
        // opening the page makes only what the albums tab shows.
        property bool wanted: !screen.mobile
        onVisibleChanged: if (visible) wanted = true

        Loader {
            id: table
            anchors.fill: parent
            anchors.margins: screen.mobile ? 0 : 16
            active: tracksTab.wanted
            sourceComponent: Component {
                ListItemTable {
                    objectName: "artistTracksTable"
                    pageSection: screen.mobile
                    pageFlickable: screen.mobile ? heroPage.pageFlickable : null
                    // The page scrolls the rows; the list itself takes no drags.
                    scrollable: !screen.mobile
                    model: artistModel
                    columnLabels: [Localization.TRACK, Localization.ALBUM]
                    cellRoles: ["title", "album"]
                    cellComponents: [tappableCell, tappableCell]
                    leadingRole: "number"
                    selectionNotifier: Selection
                    isItemSelectable: i => !screen.mobile || !Selection.empty
                    isItemSelected: i => artistModel.isSelected(i)
                    popupMenuItemsBuilder: i => {
                        artistModel.prepareTrackMenu(rowMenu, i)
                        return rowMenu.popupMenuItems().map(item => ({ value: item.value, text: item.label, icon: item.icon }))
                    }
                    onTapped: i => artistModel.openRow(i)
                    onPopupMenuItemSelected: (i, value) => {
                        artistModel.prepareTrackMenu(rowMenu, i)
                        rowMenu.handlePopupMenuAction(value)
                    }
                    onItemSelectionChanged: (i, selected) => artistModel.setSelected(i, selected)
                }
            }
        }
    }

    HeroContentScreen {
        id: heroPage
        objectName: "artistHero"
        anchors.fill: parent
        palette: artistModel.palette
        framed: false
        hero: pictureView
        caption: "Sonarell Music"
        title: artistModel.title
        subtitle: artistModel.subtitle
        actions: actionList.count === 4 ? [actionList.objectAt(0), actionList.objectAt(1), actionList.objectAt(2),
                                          actionList.objectAt(3)] : []
        tabLabels: [Localization.ALBUMS, Localization.TRACKS]
        tabChildren: [albumsTab, tracksTab]
        back: true
    }
}
