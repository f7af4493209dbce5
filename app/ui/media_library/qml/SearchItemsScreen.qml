import QtQuick
import QtQuick.Controls
import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.Utils
import Sonarell.LibraryScreens

// Every search result of one kind under the title "Results for …": a grid of
// tiles for albums, artists or genres, the tracks table for tracks, nothing
// for an unknown kind. Grid and table reuse their delegates, so tens of
// thousands of items stay cheap.
Page {
    id: screen
    objectName: "searchItemsScreen"

    property string query
    property var items: null
    signal back()

    // RESULTS_FOR_QUERY with its placeholder "QUERY" (quotes included)
    // replaced by the query in one pass: nothing in the query is expanded.
    readonly property string titleText: Localization.RESULTS_FOR_QUERY.split('"QUERY"').join(query)
    readonly property bool isTracks: items !== null && items.sortKey !== undefined
    readonly property int kind: items && !isTracks ? items.kind : -1

    background: Rectangle { color: Layouts.theme.colorScheme.surface }

    header: ToolBar {
        Row {
            anchors.fill: parent
            spacing: 8
            ToolButton {
                objectName: "backButton"
                text: "\u2190"
                onClicked: screen.back()
            }
            Label {
                objectName: "searchItemsTitle"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 64
                elide: Text.ElideRight
                textFormat: Text.PlainText
                font.pixelSize: 20
                text: screen.titleText
            }
        }
    }

    Loader {
        anchors.fill: parent
        sourceComponent: screen.isTracks ? tracksComponent : screen.kind >= 0 ? gridComponent : null
    }

    Component {
        id: tracksComponent
        TracksTable {
            tracks: screen.items
            columnWidths: {
                const w = Math.max(width - 104, 240)
                return [w * 5 / 17, w * 4 / 17, w * 3 / 17, w * 3 / 17, w * 2 / 17]
            }
        }
    }

    Component {
        id: gridComponent
        GridView {
            id: grid
            objectName: "searchItemsGrid"
            readonly property real tileWidth: screen.kind === 0 ? Rendering.albumTileWidth : 142
            readonly property real tileHeight: screen.kind === 0 ? Rendering.albumTileHeight : screen.kind === 1 ? 178 : 142
            topMargin: Rendering.margin
            leftMargin: Rendering.margin
            cellWidth: tileWidth + Rendering.margin
            cellHeight: tileHeight + Rendering.margin
            reuseItems: true
            clip: true
            model: screen.items
            ScrollBar.vertical: ScrollBar {}
            delegate: NameTile {
                required property var model
                title: model.title
                subtitle: model.subtitle
                width: grid.tileWidth
                height: grid.tileHeight
            }
        }
    }
}
