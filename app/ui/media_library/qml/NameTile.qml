import QtQuick
import QtQuick.Controls
import Sonarell.Layouts

// A search result tile: a square picture area, the title and an optional
// subtitle, as plain text.
ItemDelegate {
    id: tile
    objectName: "searchTile"

    property string title
    property string subtitle

    padding: 0
    contentItem: Column {
        spacing: 4
        Rectangle {
            width: tile.width
            height: Math.max(0, tile.height - (tile.subtitle.length ? 44 : 24))
            radius: 4
            color: Layouts.theme.colorScheme.surfaceVariant
        }
        Label {
            width: tile.width
            elide: Text.ElideRight
            textFormat: Text.PlainText
            text: tile.title
        }
        Label {
            width: tile.width
            visible: tile.subtitle.length > 0
            elide: Text.ElideRight
            opacity: 0.7
            textFormat: Text.PlainText
            text: tile.subtitle
        }
    }
}
