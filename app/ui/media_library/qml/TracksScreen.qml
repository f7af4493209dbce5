import QtQuick
import QtQuick.Controls
import Sonarell.Layouts
import Sonarell.Utils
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
    // The library location of the tab (the header's sort control reads it).
    property string location: page && page.location ? page.location : "/media-library/tracks"
    readonly property alias tracks: tracks
    readonly property alias saver: saver
    readonly property Item table: tableLoader.item
    // The table's scrolling view (the mobile list or the desktop rows),
    // which the library frame and the now-playing bar follow.
    readonly property Flickable flickable: !table || !table.view ? null
        : table.view.list instanceof Flickable ? table.view.list
        : table.view.dataView instanceof Flickable ? table.view.dataView : null
    // Counts the tables made, for tests.
    property int tablesMade: 0

    background: Rectangle { color: Layouts.theme.colorScheme.surface }

    TracksModel {
        id: tracks
        Component.onCompleted: followApplicationLibrary()
    }

    TracksColumnWidthsSaver { id: saver }
    Component.onDestruction: saver.dispose()

    Loader {
        id: tableLoader
        anchors.fill: parent
        // Keyed by the track sort: a new key makes a new table. The first
        // key (the library's sort becoming known) keeps the table made.
        property string key: tracks.sortKey
        property string builtKey: ""
        onKeyChanged: {
            if (builtKey === "")
                builtKey = key
            else if (key !== builtKey) {
                active = false
                active = true
            }
        }
        onLoaded: {
            builtKey = key
            screen.tablesMade++
        }
        sourceComponent: TracksTable {
            tracks: tracks
            headerComponent: Rendering.isMobile ? mobileHeader : desktopHeader
            reportColumnWidths: true
            scrollbarLabel: true
            pageStorageKey: "media-library-tracks"
            onColumnWidthsReported: widths => saver.report(widths)
        }
    }

    Component {
        id: desktopHeader
        Item {
            readonly property var padding: Rendering.mediaLibraryScrollViewBuilderPadding
            implicitHeight: 52 + padding.top + padding.bottom
            height: implicitHeight
            DesktopMediaLibraryHeader {
                x: parent.padding.left
                y: parent.padding.top
                width: parent.width - parent.padding.left - parent.padding.right
                height: 52
                location: screen.location
            }
        }
    }

    // The mobile header: the number of tracks and the sort control, under
    // the room the floating search bar takes.
    Component {
        id: mobileHeader
        Item {
            readonly property var padding: Rendering.mediaLibraryScrollViewBuilderPadding
            implicitHeight: 56 + padding.top
            height: implicitHeight
            MobileMediaLibraryHeader {
                y: parent.padding.top
                width: parent.width
                height: 56
                location: screen.location
            }
        }
    }
}
