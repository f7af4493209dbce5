import QtQuick
import Sonarell.Layouts

// The benchmark's table: a leading number, five tappable-text columns and
// a menu column over the generated tracks.
ListItemTable {
    id: table
    width: 1280
    height: 800
    columnLabels: ["Title", "Artist", "Album", "Genre", "Year"]
    cellRoles: ["title", "artist", "album", "genre", "year"]
    cellComponents: [cell, cell, cell, cell, cell]
    leadingRole: "number"
    dividers: true
    reportColumnWidths: true
    popupMenuItemsBuilder: (i) => menu

    readonly property var menu: [{ value: 1, text: "Play" }, { value: 2, text: "Add to queue" }]
    readonly property Item dataView: view ? view.dataView : null
    readonly property real maxContentY: dataView ? Math.max(0, dataView.contentHeight - dataView.height) : 0

    // Delegates showing a cell now, over the three views.
    function liveDelegates() {
        let n = 0
        for (const v of [view.leadingView, view.dataView, view.menuView]) {
            const children = v.contentItem.children
            for (let i = 0; i < children.length; ++i)
                if (children[i].visible)
                    ++n
        }
        return n
    }
    function resizeStep(width) { view.columns.resize(2, width) }

    Component {
        id: cell
        TappableText {
            property var value
            property int row: -1
            segments: value && value.segments ? value.segments : []
            separator: value ? value.separator : undefined
        }
    }
}
