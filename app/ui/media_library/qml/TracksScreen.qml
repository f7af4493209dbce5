import QtQuick
import QtQuick.Controls
import Sonarell.LibraryScreens

// The tracks tab: every track of the library in its current order. The table
// is rebuilt (reading its column widths from the setting again) when the
// track sort type or direction changes; other library changes redraw it in
// place. Width reports are saved one quiet second after the last one; a save
// still pending when the tab goes away is dropped.
Page {
    id: screen
    objectName: "tracksScreen"

    property var page: null
    title: page ? page.title : ""

    TracksModel {
        id: tracks
        Component.onCompleted: followApplicationLibrary()
    }

    TracksColumnWidthsSaver { id: saver }
    Component.onDestruction: saver.dispose()

    Loader {
        id: tableLoader
        anchors.fill: parent
        // Keyed by the track sort: a new key makes a new table.
        property string key: tracks.sortKey
        onKeyChanged: { active = false; active = true }
        sourceComponent: TracksTable {
            tracks: tracks
            columnWidths: saver.initialWidths(screen.Window.window ? screen.Window.window.width : screen.width)
            onColumnWidthsReported: widths => saver.report(widths)
        }
    }
}
