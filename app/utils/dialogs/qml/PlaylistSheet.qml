import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material as M
import Sonarell.Layouts
import Sonarell.Utils

// The add-to-playlist dialog on the mobile layout: a modal bottom sheet that
// opens at 60 % of the window's height and is dragged up to at most 80 %
// (or down to a quarter), listing the create row, a divider and the
// playlists, padded at the bottom by the window's bottom inset. Its list
// scrolls once the sheet is at its largest; pulling the list down past its
// top brings the sheet back to its first size. Dragging the sheet well below
// its smallest size, a tap outside or Escape dismiss it; choosing a playlist
// closes it with that playlist.
Popup {
    id: sheet
    objectName: "playlistSheet"

    property var dialog: null

    readonly property real initialFraction: 0.6
    readonly property real minimumFraction: 0.25
    readonly property real maximumFraction: 0.8
    readonly property real windowHeight: parent ? parent.height : 0
    readonly property bool atMaximum: fraction >= maximumFraction - 0.0001
    // The sheet's height as a fraction of the window's.
    property real fraction: initialFraction

    readonly property var theme: Layouts.theme
    readonly property bool m3: theme.materialStandard === 3
    readonly property var names: dialog ? dialog.names : []
    readonly property alias list: list

    parent: Overlay.overlay
    x: 0
    y: windowHeight - height
    width: parent ? parent.width : 0
    height: fraction * windowHeight
    padding: 0
    modal: true
    dim: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    M.Material.elevation: 8

    function choose(index) {
        if (dialog)
            dialog.answer = index
        close()
    }

    onClosed: if (dialog) dialog.done(dialog.answer)

    background: Rectangle {
        objectName: "sheetSurface"
        color: sheet.theme.bottomSheet.color.a > 0 ? sheet.theme.bottomSheet.color
             : sheet.m3 ? sheet.theme.colorScheme.surface : sheet.theme.cardColor
        radius: sheet.m3 ? 28 : 0
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: parent.radius; color: parent.color }
    }

    contentItem: Item {
        objectName: "sheetDragArea"

        // Takes the drags (over the rows too, once the pointer has moved far
        // enough) until the sheet is at its largest; then the list scrolls.
        DragHandler {
            id: drag
            target: null
            enabled: !list.interactive
            xAxis.enabled: false
            property real startFraction: 0
            property real startY: 0
            // Measured in the window: the sheet moves under the pointer.
            readonly property real dragged: centroid.scenePosition.y - startY
            onActiveChanged: {
                if (active) {
                    startFraction = sheet.fraction
                    startY = centroid.scenePressPosition.y
                } else if (sheet.windowHeight > 0
                           && startFraction - dragged / sheet.windowHeight < sheet.minimumFraction - 0.1) {
                    sheet.close()
                }
            }
            onDraggedChanged: {
                if (!active || sheet.windowHeight <= 0)
                    return
                const wanted = startFraction - dragged / sheet.windowHeight
                sheet.fraction = Math.min(sheet.maximumFraction, Math.max(sheet.minimumFraction, wanted))
            }
        }

        DefaultListView {
            id: list
            objectName: "playlistList"
            anchors.fill: parent
            clip: true
            bottomMargin: Math.max(0, WindowInsets.bottom)
            // Pulled down past its top, the list stays put and reports the
            // overshoot that lowers the sheet (onDragEnded).
            boundsBehavior: Flickable.DragOverBounds
            boundsMovement: Flickable.StopAtBounds
            // No current row: the list opens at its create row.
            currentIndex: -1
            // Until the user moves it, the list shows its create row (the
            // header, which the list lays out above its first row).
            property bool untouched: true
            onMovementStarted: untouched = false
            onOriginYChanged: if (untouched) contentY = originY
            // The sheet takes the drags until it is at its largest.
            interactive: sheet.atMaximum
            header: Column {
                width: ListView.view.width
                ListItem {
                    objectName: "createRow"
                    width: parent.width
                    title: sheet.dialog && sheet.dialog.options.create !== undefined ? sheet.dialog.options.create : ""
                    leading: Component {
                        Item {
                            implicitWidth: 56
                            implicitHeight: 56
                            Label {
                                anchors.centerIn: parent
                                text: "+"
                                font.pixelSize: 28
                            }
                        }
                    }
                    onClicked: Dialogs.createPlaylist()
                }
                Rectangle { width: parent.width; height: 1; color: Layouts.theme.dividerColor }
            }
            model: sheet.dialog ? sheet.dialog.playlists : null
            // The playlist rows: collage, title and track count.
            delegate: PlaylistItem {
                id: playlistRow
                required property int index
                required title
                required subtitle
                required loaded
                required covers
                objectName: "playlist" + index
                width: ListView.view.width
                tapAction: () => sheet.choose(playlistRow.index)
            }
            onDragEnded: {
                if (verticalOvershoot < -48)
                    sheet.fraction = sheet.initialFraction
            }
        }
    }
}
