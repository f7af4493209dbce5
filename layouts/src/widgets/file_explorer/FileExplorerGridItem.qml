import QtQuick
import QtQuick.Controls
import Sonarell.Layouts

// A tile of the folder browser's grid: the entry's picture in a square as
// high as the tile (the caller's picture, or the folder or file icon), its
// title and subtitle lines beside it, a hover highlight, and a check box in
// place of the picture while the pointer is over a selectable file (or it is
// selected, or selection was started on mobile). While the check box shows,
// a tap anywhere on the square selects or unselects the file; elsewhere a
// tap opens the entry. A secondary click, or a long press on mobile, opens
// its menu. Texts are plain text.
Item {
    id: root
    objectName: "fileExplorerGridItem"

    property FileExplorerModel model: null
    property int row: -1
    // The browser's picture view for files with a picture (required
    // property `source`); null: an Image of it.
    property Component leadingComponent: null
    // Selection marks are read again when this grows.
    property int selectionRevision: 0
    property bool itemSelectionInvoked: false

    // timestamp: the event's, in milliseconds.
    signal tapped(real timestamp)
    signal menuRequested(var position)
    signal selectionToggled(bool selected)
    signal linkActivated(var link)

    readonly property var theme: Layouts.theme
    readonly property bool mobile: theme.layoutVariant === 2
    readonly property int revision: model ? model.revision : 0
    readonly property string path: model && revision >= 0 ? model.pathAt(row) : ""
    readonly property bool isDirectory: model !== null && revision >= 0 && model.isDirectoryAt(row)
    readonly property var cells: model && revision >= 0 ? model.cellsAt(row) : []
    readonly property string picture: isDirectory || !model || revision < 0 ? "" : model.leadingAt(row)
    readonly property FileExplorerSource source: model ? model.source : null
    readonly property bool selectable: !isDirectory && source !== null && source.isFileSelectable(path)
    readonly property bool selected: selectionRevision >= 0 && selectable && source.isFileSelected(path)
    readonly property bool hovered: hover.hovered
    readonly property bool showCheckBox: selectable && (selected || (!mobile && hovered) || (mobile && itemSelectionInvoked))
    // The title, then the subtitles that have text: all of them (at most
    // 256) at the grid's full tile size, else only the first. Without cells:
    // the entry's name.
    readonly property var lines: {
        const given = cells && cells.length > 0 ? cells
            : [{ segments: [{ text: path.substring(path.lastIndexOf("/") + 1) }], separator: ", " }]
        const out = [given[0]]
        const most = width >= 300 && height >= 96 ? 256 : 1
        for (let i = 1; i < given.length && out.length - 1 < most; ++i) {
            const segments = given[i] && given[i].segments ? given[i].segments : []
            if (segments.map(s => s && s.text ? String(s.text) : "").join("").length > 0)
                out.push(given[i])
        }
        return out
    }

    implicitWidth: 300
    implicitHeight: 96

    Rectangle {
        id: card
        anchors.fill: parent
        radius: root.theme.materialStandard === 3 ? 12 : 4
        color: root.theme.materialStandard === 3 && root.theme.colorScheme.surfaceContainerLow.a > 0
               ? root.theme.colorScheme.surfaceContainerLow : root.theme.cardColor
        border.width: root.theme.materialStandard === 3 ? 0 : 1
        border.color: root.theme.dividerColor
        clip: true

        Item {
            id: leading
            width: root.height
            height: root.height

            Loader {
                anchors.fill: parent
                active: root.picture !== "" && !root.showCheckBox
                sourceComponent: root.leadingComponent !== null ? root.leadingComponent : defaultPicture
                onLoaded: {
                    if (item.hasOwnProperty("source"))
                        item.source = Qt.binding(() => root.picture)
                }
            }
            MaterialIcon {
                objectName: "fileExplorerGridIcon"
                anchors.centerIn: parent
                visible: root.picture === "" && !root.showCheckBox
                name: root.isDirectory ? "folder" : "insert_drive_file"
                size: 40
                color: root.theme.iconTheme.color
            }
            CheckBox {
                objectName: "fileExplorerGridCheckBox"
                anchors.centerIn: parent
                visible: root.showCheckBox
                focusPolicy: Qt.NoFocus
                checked: root.selected
                onToggled: {
                    root.selectionToggled(checked)
                    checked = Qt.binding(() => root.selected)
                }
            }
            // The whole square takes the taps while the check box shows.
            MouseArea {
                objectName: "fileExplorerGridSelectArea"
                anchors.fill: parent
                enabled: root.showCheckBox
                cursorShape: Qt.PointingHandCursor
                onClicked: root.selectionToggled(!root.selected)
            }
        }

        Column {
            anchors.left: leading.right
            anchors.leftMargin: 12
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2

            Repeater {
                model: root.lines
                TappableText {
                    required property int index
                    required property var modelData
                    objectName: index === 0 ? "fileExplorerGridTitle" : "fileExplorerGridSubtitle"
                    width: parent.width
                    segments: modelData && modelData.segments ? modelData.segments : []
                    separator: modelData ? modelData.separator : undefined
                    font: index === 0 ? root.theme.textTheme.titleSmall.font : root.theme.textTheme.bodySmall.font
                    color: index === 0 ? root.theme.textTheme.titleSmall.color : root.theme.textTheme.bodySmall.color
                    onActivated: (link) => root.linkActivated(link)
                }
            }
        }

        Rectangle {
            anchors.fill: parent
            radius: card.radius
            color: root.theme.colorScheme.onSurface
            opacity: tap.pressed ? 0.12 : root.hovered ? 0.06 : 0
        }
    }

    Component {
        id: defaultPicture
        Image {
            asynchronous: true
            fillMode: Image.PreserveAspectCrop
            sourceSize.height: 192
        }
    }

    HoverHandler { id: hover }
    TapHandler {
        id: tap
        acceptedButtons: Qt.LeftButton
        // A press that became a long press is no tap.
        property bool held: false
        onPressedChanged: if (pressed) held = false
        onTapped: (eventPoint) => { if (!held) root.tapped(eventPoint.timestamp) }
        // Mobile: a long press opens the tile's menu.
        onLongPressed: {
            held = true
            if (root.mobile)
                root.menuRequested(null)
        }
    }
    ContextMenuListener {
        onSecondaryPressed: (position) => root.menuRequested(position)
    }
}
