import QtQuick
import QtQuick.Controls
import QtQml.Models

import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.MediaPlayer
import Sonarell.NowPlaying
import Sonarell.Ui
import Sonarell.Utils

// The queue dialog: a header with the count, and the queue's rows with the
// mix row among them. The card is 832 x 624 at most and keeps a margin of 32
// on every side of the window; the list scrolls.
Popup {
    id: root
    objectName: "nowPlayingPlaylist"

    property real windowWidth: parent ? parent.width : 1024
    property real windowHeight: parent ? parent.height : 600
    // The row height, taken when the dialog opens.
    readonly property real rowHeight: rowHeightAtOpen
    property real rowHeightAtOpen: Rendering.linearTileHeight
    readonly property alias list: list
    readonly property alias rows: rows
    // The rows in the order they are shown: a dragged row moves among them
    // while the handle is held.
    readonly property alias visualRows: visualRows
    // A drop handed to the coordinator: the shown order stays until its new
    // queue arrives, and goes back if none does.
    property var pendingDrop: null

    // Pixels the list scrolls per frame while a dragged row is held near one
    // of its edges; negative: up.
    property real autoScrollSpeed: 0

    // The dragged row (shown at visualIndex) has its centre at y: it takes
    // the slot under it, and the list scrolls while its centre is held within
    // half a row of an edge.
    function dragRowTo(visualIndex, centreY) {
        const target = Math.max(0, Math.min(visualRows.items.count - 1, Math.floor(centreY / root.rowHeight)))
        if (target !== visualIndex)
            visualRows.items.move(visualIndex, target)
        const inView = centreY - list.contentY
        const edge = root.rowHeight / 2
        autoScrollSpeed = inView < edge ? -Math.ceil((edge - inView) / 2)
                        : inView > list.height - edge ? Math.ceil((inView - list.height + edge) / 2) : 0
    }

    // The row of the queue model `fromRow` was let go at the shown row
    // `finalRow`.
    function dropRow(fromRow, finalRow) {
        autoScrollSpeed = 0
        if (rows.drop(fromRow, finalRow)) {
            pendingDrop = { from: fromRow, to: finalRow }
            dropTimeout.restart()
        } else if (fromRow !== finalRow) {
            visualRows.items.move(finalRow, fromRow)
        }
    }

    function openArtist(link) {
        LibraryNavigation.navigateToArtist(link.artist)
        root.close()
    }

    // A new queue (after a drop, an added item) resets the rows: the list
    // stays where the user had it, so that the next click at the same spot
    // hits the row shown there. (A "−" removes its row alone; the list
    // keeps its place by itself.)
    property real keptContentY: 0
    property bool keepingPosition: false
    Connections {
        target: rows
        function onModelAboutToBeReset() {
            // Several resets in one go keep the place of the first.
            if (!root.keepingPosition)
                root.keptContentY = list.contentY
        }
        function onModelReset() {
            root.pendingDrop = null
            dropTimeout.stop()
            root.keepingPosition = true
            root.framesSinceReset = 0
            list.keepPosition(root.keptContentY)
            keepTimer.restart()
        }
    }
    // Frames drawn since the last reset: the view lays its new rows out
    // before a frame, however late a loaded machine draws it.
    property int framesSinceReset: 0
    Connections {
        target: list.Window.window
        enabled: root.keepingPosition
        function onFrameSwapped() { root.framesSinceReset += 1 }
    }
    // The view lays the new rows out over the next frames (and measures its
    // height anew): until the user moves the list, it is put back.
    Connections {
        target: list
        enabled: root.keepingPosition
        function onContentYChanged() {
            if (!list.moving && Math.abs(list.contentY - root.keptContentY) >= 1)
                list.keepPosition(root.keptContentY)
        }
        function onContentHeightChanged() { list.keepPosition(root.keptContentY) }
        function onMovingChanged() { if (list.moving) root.keepingPosition = false }
    }
    Timer {
        id: keepTimer
        interval: 300
        // Kept until the new rows have been laid out in a few frames.
        onTriggered: {
            if (root.framesSinceReset < 3)
                restart()
            else
                root.keepingPosition = false
        }
    }
    Timer {
        interval: 16
        repeat: true
        running: root.autoScrollSpeed !== 0
        onTriggered: list.contentY = Math.max(0, Math.min(list.contentHeight - list.height,
                                                          list.contentY + root.autoScrollSpeed))
    }
    Timer {
        id: dropTimeout
        interval: 2000
        onTriggered: {
            const drop = root.pendingDrop
            root.pendingDrop = null
            if (drop)
                visualRows.items.move(drop.to, drop.from)
        }
    }

    Component.onCompleted: rowHeightAtOpen = Rendering.linearTileHeight
    // Opened by DesktopNowPlayingPlaylist.show: gone once closed. (Its own
    // handler, not one of the opener's: when the program ends with the
    // dialog open, the dialog is being destroyed as it closes, and a
    // handler outside it would reach a half-destroyed object.)
    property bool destroyWhenClosed: false
    onClosed: if (destroyWhenClosed) destroy()
    // Put at the current item before it shows: a scroll made while the
    // dialog slides in stays.
    onAboutToShow: list.scrollToCurrent()

    modal: true
    dim: true
    // Takes the keys while open, so that Escape closes it.
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    anchors.centerIn: parent
    width: Math.min(832, windowWidth - 64)
    height: Math.min(624, windowHeight - 64)
    clip: true

    background: Rectangle {
        color: Layouts.theme.dialog.color.a > 0 ? Layouts.theme.dialog.color : Layouts.theme.colorScheme.surface
        radius: Layouts.theme.dialog.radius
    }

    QueueModel {
        id: rows
        source: MediaPlayer.playables
        index: MediaPlayer.index
        mixOffset: MediaPlayer.mixOffset
    }

    // The keys stay in the dialog while it is open: when an item under it
    // takes them (a page pushed under the dialog, a field of the page),
    // the dialog takes them back, so that Escape still closes it. Items of
    // other popups (a menu over the dialog) keep them.
    function keepKeys() {
        const window = body.Window.window
        const overlay = body.Overlay.overlay
        if (!root.opened || !window || !overlay)
            return
        for (let item = window.activeFocusItem; item; item = item.parent) {
            if (item === overlay)
                return
        }
        body.forceActiveFocus()
    }
    Connections {
        target: root.opened ? body.Window.window : null
        function onActiveFocusItemChanged() { Qt.callLater(root.keepKeys) }
    }

    Column {
        id: body
        anchors.fill: parent
        // The dialog holds the keys while it is open (Escape closes it): the
        // playback keys of the window's shortcuts (Space, the media keys)
        // still play, pause and skip, and Ctrl+Q still quits.
        focus: true
        Keys.onPressed: (event) => {
            const passed = [Qt.Key_Space, Qt.Key_MediaTogglePlayPause, Qt.Key_MediaPlay,
                            Qt.Key_MediaNext, Qt.Key_MediaPrevious, Qt.Key_Q]
            if (passed.indexOf(event.key) >= 0 && KeyboardShortcuts.handle(event.key, event.modifiers))
                event.accepted = true
        }

        Column {
            id: header
            width: parent.width
            padding: 24
            spacing: 4

            Text {
                text: Localization.NOW_PLAYING
                textFormat: Text.PlainText
                font: Layouts.theme.dialog.titleStyle.font
                color: Layouts.theme.dialog.titleStyle.color
            }
            Text {
                objectName: "countText"
                text: rows.count === 1 ? Localization.ONE_TRACK
                    : Localization.fillPlaceholders(Localization.N_TRACKS, { N: rows.count })
                textFormat: Text.PlainText
                font: Layouts.theme.dialog.contentStyle.font
                color: Layouts.theme.dialog.contentStyle.color
            }
        }

        Rectangle {
            width: parent.width
            height: 1
            color: Layouts.theme.dividerColor
        }

        DefaultListView {
            id: list
            objectName: "queueList"
            // Positions set from code may pass the ends; drags and flings stop there.
            boundsMovement: Flickable.FollowBoundsBehavior
            width: parent.width
            // The rows end above the dialog's rounded bottom corners: their
            // dividers and column rules would stick out past the curve.
            height: parent.height - header.height - 1 - Math.max(0, root.background.radius)
            clip: true
            model: visualRows
            reuseItems: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            function keepPosition(y) {
                contentY = Math.max(originY, Math.min(y, originY + contentHeight - height))
            }

            // The current item at the top when the dialog opens; later
            // index changes leave the list where it is.
            function scrollToCurrent() {
                forceLayout()
                const top = rows.initialScrollRow() * root.rowHeight
                contentY = Math.max(0, Math.min(top, contentHeight - height))
            }

            moveDisplaced: Transition {
                NumberAnimation { property: "y"; duration: 120; easing.type: Easing.OutQuad }
            }
        }
    }

    DelegateModel {
        id: visualRows
        model: rows

        delegate: Loader {
            id: row
            required property int index
            required property bool isMix
            required property int queueIndex
            required property bool isCurrent
            required property string title
            required property var subtitle
            required property string displaySubtitle
            readonly property int visualIndex: DelegateModel.itemsIndex
            width: list.width
            height: root.rowHeight
            z: item && item.dragging === true ? 10 : 0
            sourceComponent: isMix ? mixRow : itemRow

            Component {
                id: itemRow
                NowPlayingPlaylistItem {
                    rowIndex: row.visualIndex
                    queueIndex: row.queueIndex
                    rowHeight: root.rowHeight
                    current: row.isCurrent
                    title: row.title
                    subtitle: row.subtitle
                    displaySubtitle: row.displaySubtitle
                    count: rows.count
                    slotY: row.y
                    scrollOffset: list.contentY
                    viewExtent: list.height
                    onDragMoved: (centreY) => root.dragRowTo(row.visualIndex, centreY)
                    onDragFinished: root.dropRow(row.index, row.visualIndex)
                    onArtistActivated: (link) => root.openArtist(link)
                }
            }
            Component {
                id: mixRow
                Item {
                    objectName: "mixRow"
                    SubHeader {
                        width: parent.width
                        height: root.rowHeight - 1
                        text: Localization.MIX
                        icon: Component {
                            Text {
                                text: "shuffle"
                                font.family: "Material Icons"
                                font.pixelSize: 20
                                color: Layouts.theme.iconTheme.color
                            }
                        }
                    }
                    Switch {
                        objectName: "mixSwitch"
                        anchors.right: parent.right
                        anchors.rightMargin: 16
                        anchors.verticalCenter: parent.verticalCenter
                        // On only while a mix is set: a click asks for one (or
                        // for none), and the switch shows what the player then
                        // has (a queue of 100 items or more gets no mix).
                        checked: MediaPlayer.mixOffset !== undefined
                        onToggled: {
                            MediaPlayer.requestMixOrUnmix()
                            checked = Qt.binding(() => MediaPlayer.mixOffset !== undefined)
                        }
                    }
                    Rectangle {
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: 1
                        color: Layouts.theme.dividerColor
                    }
                }
            }
        }
    }
}
