import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects

import Sonarell.AlbumScreen
import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.State
import Sonarell.Ui
import Sonarell.Utils

// The page of one album: its cover, title and facts, five actions on all of
// its tracks and the table of its tracks. Built from the route's
// AlbumPathExtra; the page opens at once, the cover arrives when decoded.
// Tags are shown as plain text everywhere.
Item {
    id: screen
    objectName: "albumScreen"

    // The router's page (its extra is the AlbumPathExtra).
    property var page: null
    readonly property alias album: albumModel
    readonly property alias hero: heroPage
    readonly property bool mobile: Rendering.isMobile
    // The page's scrolling view on mobile, which the now-playing bar follows.
    readonly property Flickable flickable: heroPage.pageFlickable

    AlbumScreenModel {
        id: albumModel
        extra: screen.page ? screen.page.extra : null
    }

    // The menu of one row's track (it asks its own questions: which artist,
    // whether to delete).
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
        model: 5
        delegate: Action {
            required property int index
            icon.name: albumModel.actionIcon(index)
            text: { Localization.PLAY_NOW; return albumModel.actionLabel(index) }
            onTriggered: albumModel.runAction(index)
        }
    }

    // The cover in a white card (desktop), or alone (mobile).
    Component {
        id: coverView
        Item {
            objectName: "albumCoverView"
            readonly property real side: Math.min(width, height)
            readonly property real cardRadius: Layouts.theme.card.radius
            // The card's corners less the 8 of the inset; never below 0.
            readonly property real coverRadius: Math.max(0, cardRadius - 8)
            Card {
                id: card
                visible: !screen.mobile
                anchors.centerIn: parent
                width: parent.side
                height: parent.side
                color: "white"
                elevation: Layouts.theme.card.elevation > 0 ? Layouts.theme.card.elevation : 4
            }
            Image {
                id: coverImage
                objectName: "albumCover"
                anchors.centerIn: parent
                width: screen.mobile ? parent.width : Math.max(0, parent.side - 16)
                height: screen.mobile ? parent.height : Math.max(0, parent.side - 16)
                asynchronous: true
                cache: true
                fillMode: Image.PreserveAspectCrop
                // The width to decode at; read from here, not from sourceSize,
                // which changes again as the picture loads.
                readonly property int decodeWidth: Math.ceil(width * (Screen.devicePixelRatio || 1))
                sourceSize.width: decodeWidth
                // Asked once the size is known (else it decodes at full size).
                source: { CoverResolver.revision; return decodeWidth > 0 ? albumModel.cover : "" }
                layer.enabled: !screen.mobile && parent.coverRadius > 0
                layer.effect: OpacityMask {
                    maskSource: Rectangle {
                        width: coverImage.width
                        height: coverImage.height
                        radius: coverImage.parent.coverRadius
                    }
                }
            }
        }
    }

    // The cells of the table: tappable title and artists.
    Component {
        id: tappableCell
        TappableText {
            objectName: "albumTrackCell"
            property var value
            property int row: -1
            segments: value ? value.segments : []
            separator: value ? value.separator : undefined
            onActivated: link => screen.openLink(link)
        }
    }

    Item {
        id: tracksTab
        objectName: "albumTracksTab"
        // On mobile the rows are a section of the page's scroll view.
        implicitHeight: screen.mobile && table.view ? table.view.implicitHeight : 0

        ListItemTable {
            id: table
            objectName: "albumTracksTable"
            anchors.fill: parent
            anchors.margins: screen.mobile ? 0 : 16
            pageSection: screen.mobile
            pageFlickable: screen.mobile ? heroPage.pageFlickable : null
            // The page scrolls the rows; the list itself takes no drags.
            scrollable: !screen.mobile
            model: albumModel
            columnLabels: [Localization.TRACK, Localization.ARTISTS]
            cellRoles: ["title", "artists"]
            cellComponents: [tappableCell, tappableCell]
            leadingRole: "number"
            selectionNotifier: Selection
            isItemSelectable: i => !screen.mobile || !Selection.empty
            isItemSelected: i => albumModel.isSelected(i)
            popupMenuItemsBuilder: i => {
                albumModel.prepareTrackMenu(rowMenu, i)
                return rowMenu.popupMenuItems().map(item => ({ value: item.value, text: item.label, icon: item.icon }))
            }
            onTapped: i => albumModel.openRow(i)
            onPopupMenuItemSelected: (i, value) => {
                albumModel.prepareTrackMenu(rowMenu, i)
                rowMenu.handlePopupMenuAction(value)
            }
            onItemSelectionChanged: (i, selected) => albumModel.setSelected(i, selected)
        }
    }

    HeroContentScreen {
        id: heroPage
        objectName: "albumHero"
        anchors.fill: parent
        palette: albumModel.palette
        framed: true
        hero: coverView
        caption: "Sonarell Music"
        title: albumModel.title
        subtitle: screen.mobile ? albumModel.mobileSubtitle : albumModel.desktopSubtitle
        actions: actionList.count === 5 ? [actionList.objectAt(0), actionList.objectAt(1), actionList.objectAt(2),
                                          actionList.objectAt(3), actionList.objectAt(4)] : []
        tabLabels: [""]
        tabChildren: [tracksTab]
        back: true
    }
}
