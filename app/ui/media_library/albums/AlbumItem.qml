import QtQuick
import QtQuick.Window
import Sonarell.Layouts
import Sonarell.Ui
import Sonarell.Utils
import Sonarell.LibraryScreens

// The tile of one album. On the desktop a card: the cover (a square as wide
// as the tile, decoded asynchronously at the tile's pixel width, enlarged on
// hover) over the title and, when there is one, the subtitle, each one
// plain-text line. On mobile a list row or a grid tile. A tap opens the
// album's page; a right click (a long press on mobile) opens the menu of the
// album's tracks.
//
// The card's shadow is two faint rings and its rounded corners are painted
// over in the colour behind the tile: no effect, layer or clip per tile.
Item {
    id: tile
    objectName: "albumItem"

    // The album: its display texts, the fields of its key and its cover.
    property string title
    property string subtitle
    property string album
    property string albumArtist
    property var year: 0
    property string cover
    // Set by the view that places the tile.
    property real itemWidth: Rendering.albumTileWidth
    property real itemHeight: Rendering.albumTileHeight
    property bool outlined: false
    // The colour the tile stands on (its corners are painted in it).
    property color backgroundColor: Layouts.theme.scaffoldBackgroundColor

    readonly property alias actions: actions
    readonly property alias coverImage: coverImage
    readonly property alias titleText: titleText
    readonly property alias subtitleText: subtitleText
    readonly property var card: Layouts.theme.card
    readonly property real radius: Math.max(0, card.radius)
    readonly property real elevation: outlined ? 0 : Math.max(0, card.elevation)
    readonly property color surfaceColor: outlined ? "transparent"
        : card.color.a > 0 ? card.color : Layouts.theme.cardColor
    readonly property int decodeWidth: Math.floor(Screen.devicePixelRatio * itemWidth)
    // The mobile layout: a list row when the tile is at least as wide as
    // high, else a grid tile. The tablet layout is not built (reported, shown
    // as the desktop one).
    readonly property int variant: Layouts.theme.layoutVariant
    readonly property bool mobile: variant === 2
    readonly property bool listMode: mobile && itemWidth >= itemHeight
    readonly property Item mobileView: mobileLoader.item
    onVariantChanged: if (variant === 1) Layouts.reportUnbuiltVariant("AlbumItem", variant)
    Component.onCompleted: if (variant === 1) Layouts.reportUnbuiltVariant("AlbumItem", variant)

    width: itemWidth
    height: itemHeight

    // On a mobile grid the page grows out of the tile's container.
    function open() {
        const container = mobile && !listMode && mobileView ? mobileView.container : null
        actions.open(album, albumArtist, year, container)
    }
    // position: {left, top, right, bottom} in window coordinates, or null.
    function showMenu(position) {
        actions.requestMenu(album, albumArtist, year, position === undefined ? null : position)
    }

    AlbumItemActions {
        id: actions
        onMenuReady: (menu, entries, position) => {
            PopupMenus.showMenuItems(tile, entries, position, value => actions.choose(menu, value))
        }
    }

    // The desktop card.
    Item {
        id: desktopTile
        objectName: "albumDesktopTile"
        anchors.fill: parent
        visible: !tile.mobile

        Rectangle {
            id: surface
            objectName: "albumCard"
            anchors.fill: parent
            radius: tile.radius
            color: tile.surfaceColor
            border.width: tile.outlined ? 1 : 0
            border.color: Layouts.theme.colorScheme.outlineVariant
            antialiasing: true

            ScaleOnHover {
                id: coverHolder
                width: tile.itemWidth
                height: tile.itemWidth

                Rectangle {
                    width: tile.itemWidth
                    height: tile.itemWidth
                    color: Layouts.theme.colorScheme.surfaceVariant
                    visible: coverImage.status !== Image.Ready
                }
                Image {
                    id: coverImage
                    objectName: "albumCover"
                    width: tile.itemWidth
                    height: tile.itemWidth
                    asynchronous: true
                    // Nothing is asked before the tile has a size: a picture
                    // asked without one decodes at full size.
                    source: tile.decodeWidth > 0 ? tile.cover : ""
                    sourceSize: Qt.size(tile.decodeWidth, tile.decodeWidth)
                    fillMode: Image.PreserveAspectCrop
                    smooth: true
                }
            }

            Column {
                id: texts
                x: 8
                width: tile.itemWidth - 16
                y: tile.itemWidth + Math.max(0, (tile.itemHeight - tile.itemWidth - height) / 2)

                Text {
                    id: titleText
                    objectName: "albumTitle"
                    width: parent.width
                    text: tile.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: Layouts.theme.textTheme.titleSmall.font
                    color: Layouts.theme.textTheme.titleSmall.color
                }
                Text {
                    id: subtitleText
                    objectName: "albumSubtitle"
                    width: parent.width
                    visible: tile.subtitle.length > 0
                    text: tile.subtitle
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: Layouts.theme.textTheme.bodySmall.font
                    color: Layouts.theme.textTheme.bodySmall.color
                }
            }

            // The ink of a press.
            Rectangle {
                anchors.fill: parent
                color: Layouts.theme.colorScheme.onSurface
                opacity: tapArea.pressed && !tapArea.moved ? 0.10 : tapArea.containsMouse ? 0.04 : 0
            }

            // A title or artist cut to the line shows whole on hover.
            Item {
                x: texts.x
                y: texts.y
                width: texts.width
                height: texts.height
                TruncatedTextToolTip {
                    text: tile.subtitle.length > 0 ? tile.title + "\n" + tile.subtitle : tile.title
                    truncated: titleText.truncated || subtitleText.truncated
                    // The tile's mouse area above takes the hover.
                    hovered: tapArea.containsMouse && tapArea.mouseY >= texts.y
                }
            }
        }

        // Rounds the corners and hides the cover's growth on hover: a band in
        // the colour behind the tile, around the card, whose inner edge is the
        // card's rounded outline. No clipping, so the tiles batch together.
        Rectangle {
            objectName: "albumMask"
            readonly property real band: Math.max(tile.radius, 4)
            anchors.fill: surface
            anchors.margins: -band
            radius: tile.radius + band
            color: "transparent"
            border.width: band
            border.color: tile.backgroundColor
            antialiasing: true
        }

        // The raised look: two faint rings around the card, the lower edge a
        // little darker.
        Rectangle {
            objectName: "albumShadow"
            visible: tile.elevation > 0
            anchors.fill: surface
            anchors.margins: -1
            radius: tile.radius + 1
            color: "transparent"
            border.width: 1
            border.color: Layouts.withOpacity(Layouts.theme.shadowColor, 0.10)
            antialiasing: true
        }
        Rectangle {
            visible: tile.elevation > 0
            anchors.fill: surface
            anchors.margins: -1
            anchors.topMargin: 1
            anchors.bottomMargin: -2
            radius: tile.radius + 1
            color: "transparent"
            border.width: 1
            border.color: Layouts.withOpacity(Layouts.theme.shadowColor, Math.min(0.14, 0.06 + tile.elevation * 0.02))
            antialiasing: true
        }
    }

    TileTapArea {
        id: tapArea
        objectName: "albumTapArea"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        acceptedButtons: Qt.LeftButton
        onTapped: tile.open()
        onLongPressed: if (Rendering.isMobile) tile.showMenu(null)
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

    // Mobile list row: a divider over the cover, the texts and a "more" button.
    Component {
        id: listRow
        Item {
            objectName: "albumListRow"
            readonly property alias titleText: rowTitle
            readonly property alias subtitleText: rowSubtitle
            readonly property alias coverImage: rowCover
            Rectangle {
                width: parent.width
                height: 1
                color: Layouts.theme.dividerColor
            }
            Row {
                y: 1
                height: parent.height - 1
                width: parent.width
                Image {
                    id: rowCover
                    width: parent.height
                    height: parent.height
                    asynchronous: true
                    source: tile.cover
                    sourceSize: Qt.size(Math.floor(Screen.devicePixelRatio * 56), Math.floor(Screen.devicePixelRatio * 56))
                    fillMode: Image.PreserveAspectCrop
                }
                Item { width: 16; height: 1 }
                Column {
                    width: Math.max(0, parent.width - parent.height - 16 - 8 - more.width - 8)
                    anchors.verticalCenter: parent.verticalCenter
                    Text {
                        id: rowTitle
                        objectName: "albumTitle"
                        width: parent.width
                        text: tile.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font: Layouts.theme.textTheme.titleMedium.font
                        color: Layouts.theme.textTheme.titleMedium.color
                    }
                    Text {
                        id: rowSubtitle
                        objectName: "albumSubtitle"
                        width: parent.width
                        visible: tile.subtitle.length > 0
                        text: tile.subtitle
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font: Layouts.theme.textTheme.bodyMedium.font
                        color: Layouts.theme.textTheme.bodyMedium.color
                    }
                }
                Item { width: 8; height: 1 }
                IconButton {
                    id: more
                    objectName: "albumMoreButton"
                    anchors.verticalCenter: parent.verticalCenter
                    iconName: "more_vert"
                    splashRadius: 20
                    onClicked: tile.showMenu(null)
                }
                Item { width: 8; height: 1 }
            }
        }
    }

    // Mobile grid tile: the cover over as much text as the height leaves
    // room for (title and subtitle from 56 more than the width, the title
    // alone from 32, else none), in a container the album's page grows out
    // of.
    Component {
        id: gridTile
        OpenContainer {
            id: gridBox
            objectName: "albumGridTile"
            readonly property real spare: tile.itemHeight - tile.itemWidth
            readonly property alias titleText: gridTitle
            readonly property alias subtitleText: gridSubtitle
            readonly property alias coverImage: gridCover
            readonly property Item container: gridBox
            closedColor: tile.card.color.a > 0 ? tile.card.color : "transparent"
            closedRadius: tile.radius
            closedElevation: tile.elevation
            cornerColor: tile.backgroundColor
            Image {
                id: gridCover
                width: tile.itemWidth
                height: tile.itemWidth
                asynchronous: true
                source: tile.decodeWidth > 0 ? tile.cover : ""
                sourceSize: Qt.size(tile.decodeWidth, tile.decodeWidth)
                fillMode: Image.PreserveAspectCrop
            }
            Column {
                x: 12
                width: tile.itemWidth - 24
                y: tile.itemWidth + Math.max(0, (gridBox.spare - height) / 2)
                Text {
                    id: gridTitle
                    objectName: "albumTitle"
                    width: parent.width
                    visible: gridBox.spare >= 32
                    text: tile.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.family: (gridBox.spare >= 56 ? Layouts.theme.textTheme.titleLarge : Layouts.theme.textTheme.bodyLarge).font.family
                    font.pixelSize: (gridBox.spare >= 56 ? Layouts.theme.textTheme.titleLarge : Layouts.theme.textTheme.bodyLarge).size
                    font.weight: gridBox.spare >= 56 ? 600 : Layouts.theme.textTheme.bodyLarge.weight
                    color: Layouts.theme.textTheme.titleLarge.color
                }
                Text {
                    id: gridSubtitle
                    objectName: "albumSubtitle"
                    width: parent.width
                    visible: gridBox.spare >= 56 && tile.subtitle.length > 0
                    text: tile.subtitle
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: Layouts.theme.textTheme.bodyMedium.font
                    color: Layouts.theme.textTheme.bodyMedium.color
                }
            }
        }
    }
}
