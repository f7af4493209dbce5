import QtQuick
import QtQuick.Controls
import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.Utils
import Sonarell.LibraryScreens

// The tracks of a list as a table: a cover column, five data columns (title,
// artists, album, genres, year) and fixed 52-high rows. Every text is shown
// as plain text. Rows are reused while scrolling; no row loads a view.
ListView {
    id: table
    objectName: "tracksTable"

    required property TracksModel tracks
    // The five data-column widths.
    property var columnWidths: [100, 100, 100, 100, 100]
    // The mobile layout: title and subtitle rows and a 64-high footer.
    readonly property bool mobile: Rendering.isMobile
    readonly property real rowHeight: 52
    // Reports the widths after the user resized a column.
    signal columnWidthsReported(var widths)

    model: tracks
    reuseItems: true
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    readonly property var labels: [Localization.TITLE, Localization.ARTISTS, Localization.ALBUM,
                                   Localization.GENRES, Localization.YEAR]

    header: Item {
        objectName: "tracksTableHeader"
        width: table.width
        height: table.mobile ? 0 : table.rowHeight
        visible: !table.mobile
        Row {
            anchors.fill: parent
            anchors.leftMargin: 16
            Item { width: table.rowHeight; height: parent.height }
            Repeater {
                model: 5
                Label {
                    required property int index
                    width: table.columnWidths[index] ?? 0
                    height: parent.height
                    leftPadding: 8
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    font.bold: true
                    text: table.labels[index] ?? ""
                }
            }
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Layouts.theme.colorScheme.outlineVariant
        }
    }

    footer: Item {
        objectName: "tracksTableFooter"
        width: table.width
        height: table.mobile ? 64 : 0
    }

    delegate: ItemDelegate {
        id: row
        objectName: "tracksTableRow"
        required property int index
        required property string title
        required property var artists
        required property string album
        required property var genres
        required property var year

        width: table.width
        height: table.rowHeight
        padding: 0
        leftPadding: 16
        onClicked: table.tracks.openRow(index)

        readonly property string artistsText: artists && artists.length ? artists.join(", ") : "Unknown Artist"
        readonly property string albumText: album.length ? album : "Unknown Album"
        readonly property string genresText: genres && genres.length ? genres.join(", ") : ""
        readonly property string yearText: year > 0 ? String(year) : ""

        contentItem: Row {
            Rectangle {
                width: table.rowHeight - 8
                height: width
                anchors.verticalCenter: parent.verticalCenter
                radius: 4
                color: Layouts.theme.colorScheme.surfaceVariant
            }
            Item { width: 8; height: 1 }
            // Desktop: the five columns.
            Repeater {
                model: table.mobile ? 0 : 5
                Label {
                    required property int index
                    objectName: "tracksTableCell"
                    width: table.columnWidths[index] ?? 0
                    height: table.rowHeight
                    leftPadding: 8
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    text: [row.title, row.artistsText, row.albumText, row.genresText, row.yearText][index]
                }
            }
            // Mobile: title and subtitle.
            Column {
                visible: table.mobile
                width: visible ? row.width - table.rowHeight - 32 : 0
                anchors.verticalCenter: parent.verticalCenter
                Label {
                    objectName: "tracksTableTitle"
                    width: parent.width
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    text: row.title
                }
                Label {
                    objectName: "tracksTableSubtitle"
                    width: parent.width
                    elide: Text.ElideRight
                    opacity: 0.7
                    textFormat: Text.PlainText
                    text: [row.artistsText, row.albumText, row.yearText].filter(t => t.length).join(" • ")
                }
            }
        }
    }
}
