import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects

import Sonarell.PlaylistScreen
import Sonarell.LibraryScreens
import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.Ui
import Sonarell.Utils

// The page of one playlist: its large round collage, its title and count,
// four actions that queue the whole playlist and the table of its entries
// (tap to play, menu to remove). Built from the route's PlaylistPathExtra;
// follows the store while shown. Entry titles are plain text.
Item {
    id: screen
    objectName: "playlistScreen"

    // The router's page (its extra is the PlaylistPathExtra).
    property var page: null
    readonly property alias playlist: playlistModel
    readonly property alias hero: heroPage
    readonly property bool mobile: Rendering.isMobile
    // The page's scrolling view on mobile, which the now-playing bar follows.
    readonly property Flickable flickable: heroPage.pageFlickable

    PlaylistScreenModel {
        id: playlistModel
        extra: screen.page ? screen.page.extra : null
    }

    Instantiator {
        id: actionList
        model: 4
        delegate: Action {
            required property int index
            icon.name: playlistModel.actionIcon(index)
            text: { Localization.PLAY_NOW; return playlistModel.actionLabel(index) }
            onTriggered: playlistModel.runAction(index)
        }
    }

    // The collage in a white round card (desktop), or alone (mobile).
    Component {
        id: collageView
        Item {
            objectName: "playlistCollageView"
            readonly property real side: Math.min(width, height)
            ElevationGlow {
                visible: !screen.mobile
                anchors.fill: disc
                elevation: Layouts.theme.card.elevation > 0 ? Layouts.theme.card.elevation : 4
                radius: disc.radius
                shadowColor: Layouts.theme.card.shadowColor.a > 0 ? Layouts.theme.card.shadowColor : "black"
            }
            Rectangle {
                id: disc
                objectName: "playlistCollageCard"
                visible: !screen.mobile
                anchors.centerIn: parent
                width: parent.side
                height: parent.side
                radius: width / 2
                color: "white"
            }
            PlaylistImage {
                id: collage
                objectName: "playlistCollage"
                anchors.centerIn: parent
                width: screen.mobile ? parent.width : Math.max(0, parent.side - 16)
                height: screen.mobile ? parent.height : Math.max(0, parent.side - 16)
                small: false
                covers: { CoverResolver.revision; return playlistModel.covers }
                layer.enabled: !screen.mobile
                layer.effect: OpacityMask {
                    maskSource: Rectangle {
                        width: collage.width
                        height: collage.height
                        radius: width / 2
                    }
                }
            }
        }
    }

    Item {
        id: entriesTab
        objectName: "playlistEntriesTab"
        // On mobile the rows are a section of the page's scroll view.
        implicitHeight: screen.mobile ? (playlistModel.count === 0 ? emptyMessage.implicitHeight + 64
                                        : table.view ? table.view.implicitHeight : 0) : 0

        ListItemTable {
            id: table
            objectName: "playlistEntriesTable"
            visible: playlistModel.count > 0
            anchors.fill: parent
            anchors.margins: screen.mobile ? 0 : 16
            pageSection: screen.mobile
            pageFlickable: screen.mobile ? heroPage.pageFlickable : null
            // The page scrolls the rows; the list itself takes no drags.
            scrollable: !screen.mobile
            model: playlistModel
            columnLabels: [Localization.TITLE]
            // On mobile the title is the row's title.
            cellRoles: [screen.mobile ? "titleText" : "title"]
            leadingRole: "number"
            popupMenuItemsBuilder: i => playlistModel.prepareEntryMenu(i)
            onTapped: i => playlistModel.openRow(i)
            onPopupMenuItemSelected: (i, value) => playlistModel.chooseEntryMenu(value)
        }

        // An empty playlist says so, and how to fill it.
        Column {
            id: emptyMessage
            objectName: "playlistEmptyMessage"
            visible: playlistModel.count === 0
            anchors.horizontalCenter: parent.horizontalCenter
            y: 32
            width: Math.min(parent.width - 32, 480)
            spacing: 8
            Text {
                text: "playlist_add"
                font.family: "Material Icons"
                font.pixelSize: 48
                color: Layouts.theme.colorScheme.onSurfaceVariant
                anchors.horizontalCenter: parent.horizontalCenter
            }
            Label {
                objectName: "playlistEmptyTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: Localization.PLAYLIST_EMPTY_TITLE
                font: Layouts.theme.textTheme.titleMedium.font
                color: Layouts.theme.colorScheme.onSurface
            }
            Label {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: Localization.PLAYLIST_EMPTY_SUBTITLE
                font: Layouts.theme.textTheme.bodyMedium.font
                color: Layouts.theme.colorScheme.onSurfaceVariant
            }
        }
    }

    HeroContentScreen {
        id: heroPage
        objectName: "playlistHero"
        anchors.fill: parent
        palette: playlistModel.palette
        framed: true
        hero: collageView
        caption: "Sonarell Music"
        title: playlistModel.title
        subtitle: playlistModel.subtitle
        actions: actionList.count === 4 ? [actionList.objectAt(0), actionList.objectAt(1), actionList.objectAt(2),
                                          actionList.objectAt(3)] : []
        tabLabels: [""]
        tabChildren: [entriesTab]
        back: true
    }
}
