import QtQuick
import QtQuick.Controls

import Sonarell.Layouts
import Sonarell.MediaPlayer
import Sonarell.NowPlaying
import Sonarell.Utils

// One queue row of the queue dialog: its distance from the current item
// (the music animation for the current one), title, artists, a drag handle
// and a remove button. The mobile layout shows the distance, the title and
// the subtitle with a remove button, and has no handle: a long press on the
// row picks it up and it follows the pointer until let go.
Item {
    id: root
    objectName: "queueRow"

    property int rowIndex: 0
    property int queueIndex: 0
    property real rowHeight: 48
    property bool current: false
    property string title
    property var subtitle: []
    property string displaySubtitle
    property int count: 0
    // Where the row's slot stands in the list: the list moves the slot while
    // the row is dragged over others.
    property real slotY: 0
    // How far the list is scrolled: it may scroll while the row is dragged.
    property real scrollOffset: 0
    // The height of the list's visible area (unknown below 0): a row
    // scrolled out of it keeps its music animation still.
    property real viewExtent: -1
    readonly property bool inView: viewExtent < 0
                                   || (slotY + rowHeight > scrollOffset && slotY < scrollOffset + viewExtent)
    // While the handle is held: the dragged content follows the pointer,
    // wherever the slot is.
    readonly property bool dragging: dragStart !== null
    property var dragStart: null
    property real dragScrollStart: 0
    property real dragTranslation: 0
    // Where the dragged content stands in the list.
    readonly property real dragY: dragging ? dragStart + dragTranslation + scrollOffset - dragScrollStart : slotY
    readonly property real dragOffset: dragY - slotY

    onScrollOffsetChanged: if (dragging) dragMoved(dragY + rowHeight / 2)

    // The dragged row's centre moved to y in the list's coordinates.
    signal dragMoved(real centreY)
    // The row was picked up (the handle pressed, or a long press on mobile).
    signal dragStarted()
    // The handle was let go.
    signal dragFinished()
    // An artist segment was tapped: its link ({kind: "artist", artist}).
    signal artistActivated(var link)

    function remove() {
        if (root.count > 1)
            MediaPlayer.requestRemove(root.queueIndex)
    }

    implicitHeight: rowHeight
    z: dragging ? 10 : 0

    Item {
        id: content
        width: root.width
        height: root.height
        y: root.dragOffset

        Rectangle {
            anchors.fill: parent
            color: Layouts.theme.colorScheme.surface
            visible: root.dragging
        }

        MouseArea {
            id: rowArea
            anchors.fill: parent
            // Mobile: where the long press picked the row up, in the window.
            property real pressSceneY: 0
            // Where the press came down, in the window, and whether the
            // pointer has since gone farther than a drag's threshold from
            // there: a press that moved is a drag (of the list or of the
            // panel carrying the row along under it), never a long press.
            property point pressScene: Qt.point(0, 0)
            property bool travelled: false
            onPressed: (mouse) => {
                pressScene = mapToItem(null, mouse.x, mouse.y)
                travelled = false
            }
            onClicked: MediaPlayer.requestJump(root.queueIndex)
            onPressAndHold: (mouse) => {
                if (!Rendering.isMobile || root.dragging || travelled)
                    return
                // The list must not take the pointer over as a scroll.
                preventStealing = true
                pressSceneY = mapToItem(null, mouse.x, mouse.y).y
                root.dragTranslation = 0
                root.dragScrollStart = root.scrollOffset
                root.dragStart = root.slotY
                root.dragStarted()
            }
            onPositionChanged: (mouse) => {
                if (!root.dragging) {
                    const at = mapToItem(null, mouse.x, mouse.y)
                    const threshold = Qt.styleHints.startDragDistance
                    if (Math.abs(at.x - pressScene.x) > threshold || Math.abs(at.y - pressScene.y) > threshold)
                        travelled = true
                }
                if (!root.dragging || !preventStealing)
                    return
                root.dragTranslation = mapToItem(null, mouse.x, mouse.y).y - pressSceneY
                root.dragMoved(root.dragY + root.rowHeight / 2)
            }
            function finishDrag() {
                if (!preventStealing)
                    return
                preventStealing = false
                if (!root.dragging)
                    return
                root.dragStart = null
                root.dragTranslation = 0
                root.dragFinished()
            }
            onReleased: finishDrag()
            onCanceled: finishDrag()
        }

        Loader {
            anchors.fill: parent
            sourceComponent: Rendering.isMobile ? mobile : desktop
        }

        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Layouts.theme.dividerColor
        }
    }

    Component {
        id: desktop

        Row {
            Item {
                width: root.rowHeight * 1.5
                height: root.rowHeight
                MusicAnimation {
                    anchors.centerIn: parent
                    width: root.rowHeight / 2
                    height: root.rowHeight / 2
                    visible: root.current
                    shown: root.inView
                }
                Text {
                    objectName: "distance"
                    anchors.centerIn: parent
                    visible: !root.current
                    text: NowPlaying.distanceText(root.queueIndex, MediaPlayer.index)
                    textFormat: Text.PlainText
                    font: Layouts.theme.textTheme.bodyLarge.font
                    color: Layouts.theme.textTheme.bodyLarge.color
                    fontSizeMode: Text.HorizontalFit
                    width: parent.width - 8
                    horizontalAlignment: Text.AlignHCenter
                }
            }
            Rectangle { width: 1; height: root.rowHeight; color: Layouts.theme.dividerColor }
            Text {
                objectName: "rowTitle"
                width: (root.width - root.rowHeight * 3.5 - 3) / 2
                height: root.rowHeight
                leftPadding: 16
                rightPadding: 8
                verticalAlignment: Text.AlignVCenter
                text: root.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Layouts.theme.textTheme.bodyLarge.font
                color: Layouts.theme.textTheme.bodyLarge.color
            }
            Rectangle { width: 1; height: root.rowHeight; color: Layouts.theme.dividerColor }
            Item {
                width: (root.width - root.rowHeight * 3.5 - 3) / 2
                height: root.rowHeight

                TappableText {
                    objectName: "rowArtists"
                    x: 16
                    width: parent.width - 24
                    height: parent.height
                    segments: NowPlaying.artistSegments(root.subtitle ?? [], true)
                    separator: ", "
                    font: Layouts.theme.textTheme.bodyLarge.font
                    color: Layouts.theme.textTheme.bodyLarge.color
                    onActivated: (link) => root.artistActivated(link)
                }
            }
            Rectangle { width: 1; height: root.rowHeight; color: Layouts.theme.dividerColor }
            Item {
                objectName: "dragHandle"
                width: root.rowHeight
                height: root.rowHeight
                Text {
                    anchors.centerIn: parent
                    text: "drag_handle"
                    font.family: "Material Icons"
                    font.pixelSize: 24
                    color: Layouts.theme.iconTheme.color
                }
                HoverHandler { cursorShape: Qt.SizeVerCursor }
                DragHandler {
                    id: handleDrag
                    target: null
                    xAxis.enabled: false
                    // The list must not take the drag over as a flick.
                    grabPermissions: PointerHandler.CanTakeOverFromAnything
                    onTranslationChanged: {
                        if (!root.dragging)
                            return
                        root.dragTranslation = translation.y
                        root.dragMoved(root.dragY + root.rowHeight / 2)
                    }
                    onActiveChanged: {
                        if (active) {
                            root.dragTranslation = 0
                            root.dragScrollStart = root.scrollOffset
                            root.dragStart = root.slotY
                            root.dragStarted()
                            return
                        }
                        root.dragStart = null
                        root.dragTranslation = 0
                        root.dragFinished()
                    }
                }
            }
            PlaybackIconButton {
                objectName: "removeButton"
                width: root.rowHeight
                height: root.rowHeight
                icon: "remove"
                color: Layouts.theme.iconTheme.color
                enabled: root.count >= 2
                onClicked: root.remove()
            }
        }
    }

    Component {
        id: mobile

        Row {
            Item {
                width: root.rowHeight - 16
                height: root.rowHeight
                MusicAnimation {
                    anchors.centerIn: parent
                    width: 20
                    height: 20
                    visible: root.current
                    shown: root.inView
                }
                Text {
                    objectName: "distance"
                    anchors.centerIn: parent
                    visible: !root.current
                    text: NowPlaying.distanceText(root.queueIndex, MediaPlayer.index)
                    textFormat: Text.PlainText
                    font.family: Layouts.theme.textTheme.bodyMedium.font.family
                    font.pixelSize: 18
                    color: Layouts.theme.textTheme.bodyMedium.color
                }
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: root.width - root.rowHeight * 2 + 16
                Text {
                    objectName: "rowTitle"
                    width: parent.width
                    text: root.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: Layouts.theme.textTheme.titleMedium.font
                    color: Layouts.theme.textTheme.titleMedium.color
                }
                Text {
                    width: parent.width
                    visible: root.displaySubtitle.length > 0
                    text: root.displaySubtitle
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: Layouts.theme.textTheme.bodyMedium.font
                    color: Layouts.theme.textTheme.bodyMedium.color
                }
            }
            PlaybackIconButton {
                objectName: "removeButton"
                anchors.verticalCenter: parent.verticalCenter
                icon: "remove"
                color: Layouts.theme.iconTheme.color
                enabled: root.count >= 2
                onClicked: root.remove()
            }
        }
    }
}
