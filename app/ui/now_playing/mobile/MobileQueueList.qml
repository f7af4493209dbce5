import QtQuick
import QtQuick.Controls
import QtQml.Models

import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.MediaPlayer
import Sonarell.NowPlaying
import Sonarell.Utils

// The queue in the mobile bar's sliding panel: a handle that opens or closes
// the panel, a divider, and the queue's rows from `start` on with the mix
// row among them. A long press on a row picks it up; while it is held the
// panel stays where it is, and the drop goes to the side of the mix row the
// row was let go on.
Rectangle {
    id: root
    objectName: "mobileQueueList"

    // The panel this list is shown in (set by the panel).
    property var panel: null
    // The queue index of the first row.
    property int start: 0
    // Whether the list scrolls (the panel's full content); the collapsed
    // view does not.
    property bool scrollable: true
    readonly property real rowHeight: 72
    readonly property real rowExtent: rowHeight + 1
    readonly property alias list: list
    readonly property alias rows: rows
    readonly property alias visualRows: visualRows
    readonly property alias handle: handle
    property var pendingDrop: null
    property real autoScrollSpeed: 0

    function dragRowTo(visualIndex, centreY) {
        const target = Math.max(0, Math.min(visualRows.items.count - 1, Math.floor(centreY / root.rowExtent)))
        if (target !== visualIndex)
            visualRows.items.move(visualIndex, target)
        if (!root.scrollable)
            return
        const inView = centreY - list.contentY
        const edge = root.rowExtent / 2
        autoScrollSpeed = inView < edge ? -Math.ceil((edge - inView) / 2)
                        : inView > list.height - edge ? Math.ceil((inView - list.height + edge) / 2) : 0
    }

    function dropRow(fromRow, finalRow) {
        autoScrollSpeed = 0
        if (root.panel)
            root.panel.scrollingEnabledAllowed(true)
        if (rows.drop(fromRow, finalRow)) {
            pendingDrop = { from: fromRow, to: finalRow }
            dropTimeout.restart()
        } else if (fromRow !== finalRow) {
            visualRows.items.move(finalRow, fromRow)
        }
    }

    function rowPickedUp() {
        if (root.panel)
            root.panel.scrollingEnabledAllowed(false)
    }

    color: "transparent"
    radius: 0

    Connections {
        target: rows
        function onModelReset() {
            root.pendingDrop = null
            dropTimeout.stop()
        }
        // A removed row takes its place from the rows after it, and the
        // others stay where they are, also at the list's end: the room the
        // list would lack there is kept below its last row (the list would
        // otherwise come back down by a row, and the next tap at the same
        // place would hit the row before).
        function onRowsAboutToBeRemoved(parent, first, last) {
            if (!root.scrollable)
                return
            const end = list.originY + list.contentHeight - (last - first + 1) * root.rowExtent
            list.bottomMargin = Math.max(list.bottomMargin, list.contentY + list.height - end)
        }
    }
    Timer {
        interval: 16
        repeat: true
        running: root.autoScrollSpeed !== 0
        onTriggered: list.contentY = Math.max(list.originY, Math.min(list.originY + list.contentHeight - list.height,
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

    QueueModel {
        id: rows
        source: MediaPlayer.playables
        index: MediaPlayer.index
        mixOffset: MediaPlayer.mixOffset
        start: root.start
    }

    Item {
        id: handle
        objectName: "queueHandle"
        width: parent.width
        height: 32
        Rectangle {
            anchors.centerIn: parent
            width: 48
            height: 4
            radius: 2
            color: Rendering.colorOr(Layouts.theme.colorScheme.onSurfaceVariant, Layouts.theme.colorScheme.onSurface)
        }
        MouseArea {
            anchors.fill: parent
            onClicked: {
                if (!root.panel)
                    return
                if (root.panel.position !== 1)
                    root.panel.open()
                else
                    root.panel.close()
            }
        }
    }
    Rectangle {
        id: divider
        y: handle.height
        width: parent.width
        height: 1
        color: Layouts.theme.dividerColor
    }

    DefaultListView {
        id: list
        objectName: "queueList"
        // Positions set from code may pass the ends; drags and flings stop there.
        boundsMovement: Flickable.FollowBoundsBehavior
        y: handle.height + divider.height
        width: parent.width
        height: Math.max(0, parent.height - y)
        clip: true
        model: visualRows
        reuseItems: true
        interactive: root.scrollable
        boundsBehavior: Flickable.StopAtBounds
        cacheBuffer: 0

        moveDisplaced: Transition {
            NumberAnimation { property: "y"; duration: 120; easing.type: Easing.OutQuad }
        }

        // The room kept below the last row after a removal goes as the list
        // is scrolled back from its end; it never grows again.
        onContentYChanged: {
            if (bottomMargin > 0)
                bottomMargin = Math.max(0, Math.min(bottomMargin, contentY + height - (originY + contentHeight)))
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
            height: root.rowExtent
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
                    onDragStarted: root.rowPickedUp()
                    onDragMoved: (centreY) => root.dragRowTo(row.visualIndex, centreY)
                    onDragFinished: root.dropRow(row.index, row.visualIndex)
                }
            }
            Component {
                id: mixRow
                Item {
                    objectName: "mixRow"
                    SubHeader {
                        width: parent.width
                        height: root.rowHeight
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
                        y: (root.rowHeight - height) / 2
                        focusPolicy: Qt.NoFocus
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
