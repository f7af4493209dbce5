import QtQuick
import QtQuick.Window
import Sonarell.Layouts
import Sonarell.Ui
import Sonarell.Utils
import Sonarell.LibraryScreens

// The tile of one artist. On the desktop: the artist's picture in a round
// card (enlarged on hover) over the name, one plain-text line (a name cut
// short shows whole in a tooltip on hover). On mobile a
// list row or a grid tile. A tap on the picture opens the artist's page; a
// right click anywhere on the tile (a long press on mobile) opens the menu of
// the artist's tracks. A left click on the name does nothing.
//
// The picture is made round without an effect or layer per tile: a ring in
// the card colour and one in the colour behind the tile cover its corners,
// inside a rectangular clip.
Item {
    id: tile
    objectName: "artistItem"

    // The artist's name as stored, the name shown ("Unknown Artist" for the
    // empty name) and its picture's address.
    property string name
    property string title
    property string cover
    property real itemWidth: 142
    property real itemHeight: 178
    // The colour the tile stands on (the picture's corners are painted in it).
    property color backgroundColor: Layouts.theme.scaffoldBackgroundColor

    readonly property alias actions: actions
    readonly property alias nameText: nameText
    readonly property alias picture: picture
    readonly property var card: Layouts.theme.card
    readonly property color cardColor: card.color.a > 0 ? card.color : Layouts.theme.cardColor
    readonly property int decodeWidth: Math.floor(Screen.devicePixelRatio * itemWidth)
    // The mobile layout: a list row when the tile is wider than high, else a
    // grid tile. The tablet layout is not built (reported, shown as the
    // desktop one).
    readonly property int variant: Layouts.theme.layoutVariant
    readonly property bool mobile: variant === 2
    readonly property bool listMode: mobile && itemWidth > itemHeight
    readonly property Item mobileView: mobileLoader.item
    onVariantChanged: if (variant === 1) Layouts.reportUnbuiltVariant("ArtistItem", variant)
    Component.onCompleted: if (variant === 1) Layouts.reportUnbuiltVariant("ArtistItem", variant)

    width: itemWidth
    height: itemHeight

    // On a mobile grid the page grows out of the round picture.
    function open() {
        const container = mobile && !listMode && mobileView ? mobileView.container : null
        actions.open(name, container)
    }
    // position: {left, top, right, bottom} in window coordinates, or null.
    function showMenu(position) {
        actions.requestMenu(name, position === undefined ? null : position)
    }

    NameItemActions {
        id: actions
        kind: LibraryNamesModel.Artists
        onMenuReady: (menu, entries, position) => {
            PopupMenus.showMenuItems(tile, entries, position, value => actions.choose(menu, value))
        }
    }

    // A round picture of a side, 4 in from the edge of a round card.
    component RoundPicture: Item {
        id: round
        property real side: 0
        property int decode: 0
        property bool hoverScale: false
        readonly property alias image: image
        width: side
        height: side
        clip: true

        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: tile.cardColor
            antialiasing: true
        }
        ScaleOnHover {
            x: 4
            y: 4
            width: round.side - 8
            height: round.side - 8
            enabled: round.hoverScale
            ArtistImage {
                id: image
                width: round.side - 8
                height: round.side - 8
                cover: tile.cover
                decodeWidth: round.decode
            }
        }
        // The card colour between the picture's round outline and the
        // card's edge...
        Rectangle {
            readonly property real band: (round.side - 8) * 0.21 + 2
            x: 4 - band
            y: 4 - band
            width: round.side - 8 + 2 * band
            height: width
            radius: width / 2
            color: "transparent"
            border.width: band
            border.color: tile.cardColor
            antialiasing: true
        }
        // ...and the colour behind the tile outside the card.
        Rectangle {
            readonly property real band: round.side * 0.21 + 2
            x: -band
            y: -band
            width: round.side + 2 * band
            height: width
            radius: width / 2
            color: "transparent"
            border.width: band
            border.color: tile.backgroundColor
            antialiasing: true
        }
        // A faint ring for the card's raised look.
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: "transparent"
            border.width: 1
            border.color: Layouts.withOpacity(Layouts.theme.shadowColor, 0.14)
            antialiasing: true
        }
    }

    // The desktop tile.
    Item {
        id: desktopTile
        objectName: "artistDesktopTile"
        anchors.fill: parent
        visible: !tile.mobile

        RoundPicture {
            id: picture
            objectName: "artistRoundPicture"
            side: tile.itemWidth
            decode: tile.decodeWidth
            hoverScale: true

            // The ink of a press; only the picture takes taps.
            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: Layouts.theme.colorScheme.onSurface
                opacity: tapArea.pressed ? 0.10 : tapArea.containsMouse ? 0.04 : 0
            }
            MouseArea {
                id: tapArea
                objectName: "artistTapArea"
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                acceptedButtons: Qt.LeftButton
                onClicked: tile.open()
            }
        }

        Text {
            id: nameText
            objectName: "artistName"
            y: tile.itemWidth
            width: tile.itemWidth
            height: Math.max(0, tile.itemHeight - tile.itemWidth)
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: tile.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font: Layouts.theme.textTheme.titleSmall.font
            color: Layouts.theme.textTheme.titleSmall.color
            // A name cut to the line shows whole on hover.
            TruncatedTextToolTip {
                text: tile.title
                truncated: nameText.truncated
            }
        }
    }

    ContextMenuListener {
        onSecondaryPressed: position => tile.showMenu(position)
    }

    Loader {
        id: mobileLoader
        anchors.fill: parent
        active: tile.mobile
        sourceComponent: tile.listMode ? listRow : gridTile
    }

    // Mobile list row: a divider over the picture, the name and a "more"
    // button. A tap opens the artist; a long press opens the menu.
    Component {
        id: listRow
        Item {
            objectName: "artistListRow"
            readonly property alias nameText: rowName
            Rectangle {
                width: parent.width
                height: 1
                color: Layouts.theme.dividerColor
            }
            TileTapArea {
                anchors.fill: parent
                onTapped: tile.open()
                onLongPressed: tile.showMenu(null)
            }
            Row {
                y: 1
                height: parent.height - 1
                width: parent.width
                Rectangle {
                    width: parent.height
                    height: parent.height
                    color: tile.cardColor
                    ArtistImage {
                        anchors.fill: parent
                        cover: tile.cover
                        decodeWidth: Math.floor(Screen.devicePixelRatio * parent.height)
                    }
                }
                Item { width: 16; height: 1 }
                Text {
                    id: rowName
                    objectName: "artistName"
                    width: Math.max(0, parent.width - parent.height - 16 - 8 - more.width - 8)
                    anchors.verticalCenter: parent.verticalCenter
                    text: tile.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: Layouts.theme.textTheme.titleMedium.font
                    color: Layouts.theme.textTheme.titleMedium.color
                }
                Item { width: 8; height: 1 }
                IconButton {
                    id: more
                    objectName: "artistMoreButton"
                    anchors.verticalCenter: parent.verticalCenter
                    iconName: "more_vert"
                    splashRadius: 20
                    onClicked: tile.showMenu(null)
                }
                Item { width: 8; height: 1 }
            }
        }
    }

    // Mobile grid tile: the round picture, in a round container the
    // artist's page grows out of, over the name (title-small when the tile is
    // more than 24 higher than wide, else body-large).
    Component {
        id: gridTile
        Item {
            objectName: "artistGridTile"
            readonly property alias nameText: gridName
            readonly property Item container: gridBox
            OpenContainer {
                id: gridBox
                objectName: "artistGridContainer"
                width: tile.itemWidth
                height: tile.itemWidth
                closedColor: tile.cardColor
                closedRadius: width / 2
                closedElevation: Math.max(0, tile.card.elevation)
                RoundPicture {
                    side: tile.itemWidth
                    decode: tile.decodeWidth
                    TileTapArea {
                        anchors.fill: parent
                        onTapped: tile.open()
                        onLongPressed: tile.showMenu(null)
                    }
                }
            }
            Text {
                id: gridName
                objectName: "artistName"
                y: tile.itemWidth
                width: tile.itemWidth
                height: Math.max(0, tile.itemHeight - tile.itemWidth)
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: tile.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: (tile.itemHeight - tile.itemWidth > 24 ? Layouts.theme.textTheme.titleSmall
                                                             : Layouts.theme.textTheme.bodyLarge).font
                color: Layouts.theme.textTheme.titleSmall.color
            }
        }
    }
}
