import QtQuick
import Sonarell.Layouts
import Sonarell.Ui
import Sonarell.Utils
import Sonarell.LibraryScreens

// The card of one genre: a card in the genre's colour bearing its name
// ("Unknown Genre" for the empty name) as plain text, at most three lines,
// the font shrinking until the name fits. On mobile a list row (a coloured
// square with the name's first character beside the name) or a grid card.
// A tap opens the genre's page; a right click (a long press on mobile)
// opens the menu of the genre's tracks.
Item {
    id: tile
    objectName: "genreItem"

    // The genre's name as stored and as shown, its colour and the colour of
    // text on it.
    property string name
    property string title
    property color color: "grey"
    property color textColor: "white"
    property real itemWidth: 142
    property real itemHeight: 142

    readonly property alias actions: actions
    readonly property alias nameText: nameText
    readonly property var card: Layouts.theme.card
    readonly property int variant: Layouts.theme.layoutVariant
    readonly property bool mobile: variant === 2
    readonly property bool listMode: mobile && itemWidth > itemHeight
    readonly property Item mobileView: mobileLoader.item
    onVariantChanged: if (variant === 1) Layouts.reportUnbuiltVariant("GenreItem", variant)
    Component.onCompleted: if (variant === 1) Layouts.reportUnbuiltVariant("GenreItem", variant)

    width: itemWidth
    height: itemHeight

    // On a mobile grid the page grows out of the card.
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
        kind: LibraryNamesModel.Genres
        onMenuReady: (menu, entries, position) => {
            PopupMenus.showMenuItems(tile, entries, position, value => actions.choose(menu, value))
        }
    }

    // The desktop card.
    Rectangle {
        id: surface
        objectName: "genreCard"
        anchors.fill: parent
        visible: !tile.mobile
        radius: Math.max(0, tile.card.radius)
        color: tile.color
        antialiasing: true

        Text {
            id: nameText
            objectName: "genreName"
            anchors.fill: parent
            anchors.margins: 8
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: tile.title
            textFormat: Text.PlainText
            // Breaks between words only: a word too long for the line
            // makes the font smaller instead.
            wrapMode: Text.WordWrap
            elide: Text.ElideRight
            maximumLineCount: 3
            fontSizeMode: Text.Fit
            minimumPixelSize: 8
            font: Layouts.theme.textTheme.titleLarge.font
            color: tile.textColor
        }

        // The ink of a press.
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: tile.textColor
            opacity: tapArea.pressed ? 0.16 : tapArea.containsMouse ? 0.06 : 0
        }
        MouseArea {
            id: tapArea
            objectName: "genreTapArea"
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            acceptedButtons: Qt.LeftButton
            onClicked: tile.open()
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

    // Mobile list row: a divider over a coloured square with the name's first
    // character, the name and a "more" button.
    Component {
        id: listRow
        Item {
            objectName: "genreListRow"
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
                    color: tile.color
                    Text {
                        anchors.centerIn: parent
                        text: tile.title.length > 0 ? String.fromCodePoint(tile.title.codePointAt(0)) : ""
                        textFormat: Text.PlainText
                        font: Layouts.theme.textTheme.titleLarge.font
                        color: tile.textColor
                    }
                }
                Item { width: 16; height: 1 }
                Text {
                    id: rowName
                    objectName: "genreName"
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
                    objectName: "genreMoreButton"
                    anchors.verticalCenter: parent.verticalCenter
                    iconName: "more_vert"
                    splashRadius: 20
                    onClicked: tile.showMenu(null)
                }
                Item { width: 8; height: 1 }
            }
        }
    }

    // Mobile grid card: the name on the genre's colour, in the title-large
    // style above 128 wide, title-medium above 84, else title-small; a
    // container the genre's page grows out of, in the same colour.
    Component {
        id: gridTile
        OpenContainer {
            id: gridBox
            objectName: "genreGridTile"
            readonly property alias nameText: gridName
            readonly property Item container: gridBox
            closedColor: tile.color
            openColor: tile.color
            closedRadius: Math.max(0, tile.card.radius)
            closedElevation: Math.max(0, tile.card.elevation)
            Text {
                id: gridName
                objectName: "genreName"
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: tile.title
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                elide: Text.ElideRight
                maximumLineCount: 3
                fontSizeMode: Text.Fit
                minimumPixelSize: 8
                font: (tile.itemWidth > 128 ? Layouts.theme.textTheme.titleLarge
                       : tile.itemWidth > 84 ? Layouts.theme.textTheme.titleMedium
                       : Layouts.theme.textTheme.titleSmall).font
                color: tile.textColor
            }
            TileTapArea {
                anchors.fill: parent
                onTapped: tile.open()
                onLongPressed: tile.showMenu(null)
            }
        }
    }
}
