import QtQuick
import QtQuick.Controls
import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.State
import Sonarell.Ui
import Sonarell.Utils
import Sonarell.LibraryScreens

// The tracks of a list as an item table: the cover, five data columns
// (title, artists, album, genres, year) and the track menu, in fixed 52-high
// rows whose delegates are reused (desktop); title and subtitle rows with a
// 64-high empty row after the last one (mobile). Cells are tappable texts
// shown as plain text; a tapped artist, album or genre opens its page.
//
// The widths of the data columns are read once, when the table is made: the
// stored widths when usable, else shares of the window width. Resizing a
// column changes this table's columns at once and reports the widths
// (columnWidthsReported); the table's own list stays as it was made.
ListItemTable {
    id: table
    objectName: "tracksTable"

    required property TracksModel tracks
    // false: the table never scrolls (the search screen's section).
    property alias interactive: table.scrollable
    // The data-column widths the table starts with; empty: read them.
    property var initialColumnWidths: []

    readonly property int count: tracks ? tracks.count : 0
    readonly property bool isMobile: Rendering.isMobile

    model: tracks
    columnLabels: isMobile ? [Localization.TITLE, Localization.ARTISTS]
                           : [Localization.TITLE, Localization.ARTISTS, Localization.ALBUM, Localization.GENRES, Localization.YEAR]
    cellRoles: isMobile ? ["titleText", "subtitleText"]
                        : ["titleText", "artistsText", "albumText", "genresText", "yearText"]
    cellComponents: isMobile ? [] : [cell, cell, cell, cell, cell]
    leadingRole: "cover"
    leadingComponent: coverComponent
    headerIcon: albumIcon
    dividers: true
    footerComponent: isMobile ? mobileFooter : null
    // On the desktop a scrolling table leaves room after its last row, so
    // that the row and its menu button scroll clear of the floating button.
    bottomClearance: !isMobile && scrollable ? Rendering.libraryFloatingButtonClearance : 0
    headerHeight: headerComponent ? Rendering.mediaLibraryScrollViewBuilderPadding.top + 56 : undefined
    // The thumb travels below the search bar (which floats over the
    // header's top padding) and the count and sort row, not under or over
    // them.
    scrollbarTopInset: headerComponent ? Rendering.mediaLibraryScrollViewBuilderPadding.top + 56 : 0
    labelStyle: {
        const style = Layouts.theme.textTheme[ScrollViewBuilderHelper.track().labelStyle]
        return style ? style : null
    }

    popupMenuItemsBuilder: (row) => tracks.menuItems(row)
    onPopupMenuItemSelected: (row, value) => tracks.menuAction(row, value)
    onTapped: (row) => tracks.openRow(row)

    // The process-wide selection of tracks.
    selectionInvoked: !isMobile || !Selection.empty
    isItemSelected: (row) => tracks.isSelected(row)
    selectionNotifier: selectionRelay
    onItemSelectionChanged: (row, selected) => tracks.setSelected(row, selected)

    // The widths of this table, read when it is made.
    TracksColumnWidthsSaver { id: widthsStore }
    Component.onCompleted: {
        columnWidths = initialColumnWidths && initialColumnWidths.length === 5
            ? initialColumnWidths
            : widthsStore.initialWidths(Window.window ? Window.window.width : parent ? parent.width : width,
                                        yearMetrics.advanceWidth + 16 + 8)
    }
    // The year column's longest text, with the cell's padding and some room.
    TextMetrics {
        id: yearMetrics
        font: Layouts.theme.textTheme.bodyMedium.font
        text: "Unknown Year"
    }

    QtObject {
        id: selectionRelay
        signal selectionChanged()
    }
    Connections {
        target: Selection
        function onChanged() {
            // Mobile rows show their check boxes while a track is selected.
            table.itemSelectionInvoked = !table.isMobile || !Selection.empty
            selectionRelay.selectionChanged()
        }
    }

    // Opens the page of a tapped artist, album or genre.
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

    Component {
        id: cell
        TappableText {
            id: cellText
            objectName: "tracksTableCell"
            property var value
            property int row: -1
            segments: value && value.segments ? value.segments : []
            separator: value ? value.separator : undefined
            font: Layouts.theme.textTheme.bodyMedium.font
            color: Layouts.theme.textTheme.bodyMedium.color
            onActivated: (link) => table.openLink(link)
            // A title or artists cut to the column show whole on hover, as
            // on the tiles (over the links, which take the pointer beneath).
            TruncatedTextToolTip {
                text: cellText.plainText
                truncated: cellText.truncated
            }
        }
    }

    // The cover, decoded off the interface thread at the square's size.
    Component {
        id: coverComponent
        Image {
            objectName: "tracksTableCover"
            property var value
            property int row: -1
            readonly property real side: table.isMobile ? 56 : Rendering.linearTileHeight - 8
            width: side
            height: side
            asynchronous: true
            cache: false
            fillMode: Image.PreserveAspectCrop
            sourceSize.width: Math.floor(Rendering.linearTileHeight) * Screen.devicePixelRatio
            sourceSize.height: Math.floor(Rendering.linearTileHeight) * Screen.devicePixelRatio
            // The mobile rows give the row alone.
            // (The footer row after the last one has no cover.)
            source: value ? value : row >= 0 ? (table.tableModel.roleValueAt(row, "cover") || "") : ""
        }
    }

    Component {
        id: albumIcon
        Text {
            text: "album"
            font.family: "Material Icons"
            font.pixelSize: 20
            color: Layouts.theme.textTheme.bodyMedium.color
            textFormat: Text.PlainText
        }
    }

    Component {
        id: mobileFooter
        Item {
            objectName: "tracksTableFooter"
            implicitHeight: 64
        }
    }
}
