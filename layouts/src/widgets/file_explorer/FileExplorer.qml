import QtQuick
import QtQuick.Controls
import Sonarell.Layouts

// The folder browser: walks down from a virtual root, whose children are the
// caller's root folders, through the real folders below them, and shows each
// folder's sub-folders and files as a table (list) or as a grid of tiles in
// two sections, folders and files. Above the listing: the caller's header
// and the address bar. It knows nothing of what the files are: the caller's
// FileExplorerSource decides which files are listed, their order, rows,
// pictures, menus, selection and what a tap does.
//
// The browser never changes its view type or hidden-file flag itself: it
// reports the wish (viewTypeToggled, showHiddenFilesToggled) and the caller
// sets the new value. Folder names are always plain text.
Item {
    id: root
    objectName: "fileExplorer"

    property FileExplorerSource source: null
    // 0 list, 1 grid.
    property int viewType: 1
    property int sortType: 0
    property bool sortAscending: true
    property bool showHiddenFiles: false
    property string rootLabel: "."
    property var rootDirectories: []
    property var columnLabels: []
    // Over an empty folder, and over a folder that cannot be read.
    property Component emptyComponent: null
    property Component failedComponent: null
    property Component headerComponent: null
    // A list cell (properties `value`: tappable-text data, `row`); null:
    // plain tappable text.
    property Component cellComponent: null
    // A file's picture (property `source`: the address); null: an Image.
    property Component leadingComponent: null
    // Whether selection has been started (mobile check boxes show on every
    // selectable tile): the caller's, usually bound to its selection being
    // non-empty; the browser never overwrites it.
    property bool itemSelectionInvoked: false
    // Any change lists the shown folder again.
    property real reloadToken: 0
    property var padding: ({ left: 0, top: 0, right: 0, bottom: 0 })
    // Room after the last row or tile, for a floating button over the
    // view's foot.
    property real bottomClearance: 0
    property real headerHeight: 52
    property var columnWidths: []
    // The page holding the browser is the one shown.
    property bool active: true

    readonly property alias model: explorer
    readonly property Item view: body.item
    readonly property alias addressBar: addressBar
    readonly property bool empty: !explorer.loading && !explorer.failed
                                  && explorer.directoryCount + explorer.fileCount === 0
    readonly property int medium: Layouts.theme.hasAnimationDuration ? Layouts.theme.animationDuration.medium : 0

    signal viewTypeToggled(int viewType)
    // A tile's menu started the selection.
    signal selectionInvokedFromMenu()
    signal showHiddenFilesToggled(bool show)
    signal columnWidthsReported(var widths)
    // Going up past the virtual root: the page should be left.
    signal backRequested()
    // The listing shown changed.
    signal ordered(var files, var directories)
    // A tappable segment of a tile was activated.
    signal linkActivated(var link)

    FileExplorerModel {
        id: explorer
        source: root.source
        rootLabel: root.rootLabel
        rootDirectories: root.rootDirectories
        viewType: root.viewType
        sortType: root.sortType
        sortAscending: root.sortAscending
        showHiddenFiles: root.showHiddenFiles
        reloadToken: root.reloadToken
        active: root.active
        onBackRequested: root.backRequested()
        onListingChanged: root.ordered(files, directories)
        onSegmentsChanged: root.moveTo()
    }

    // Scroll offsets of the folders visited, by path.
    property var _offsets: ({})
    property string _location: ""
    function moveTo() {
        if (_location === explorer.directory)
            return
        const flick = scroller()
        if (flick)
            _offsets[_location] = flick.contentY
        _location = explorer.directory
        body.reload()
    }
    function restoreOffset() {
        const flick = scroller()
        if (!flick || explorer.loading)
            return
        const offset = _offsets[explorer.directory] || 0
        // A table lays out its new rows at its next frame, from its top:
        // they are laid out now, so the offset given stays.
        if (typeof flick.forceLayout === "function")
            flick.forceLayout()
        flick.contentY = Math.max(0, Math.min(offset, Math.max(0, flick.contentHeight - flick.height)))
    }
    function scroller() {
        const item = body.item
        if (!item)
            return null
        if (item.objectName === "fileExplorerGrid")
            return item
        const table = item.view
        return table ? (table.dataView || table.list || null) : null
    }

    // Entries of row i.
    function menuItems(row) {
        if (!source)
            return []
        const path = explorer.pathAt(row)
        return explorer.isDirectoryAt(row) ? source.directoryMenuItems(path) : source.fileMenuItems(path)
    }
    function menuSelected(row, value) {
        if (!source || value === null || value === undefined || value === -1)
            return
        const path = explorer.pathAt(row)
        if (explorer.isDirectoryAt(row))
            source.directoryMenuSelected(path, value)
        else
            source.fileMenuSelected(path, value)
    }
    function open(row) {
        const path = explorer.pathAt(row)
        if (path === "")
            return
        if (explorer.isDirectoryAt(row))
            explorer.navigateToPath(path)
        else if (source)
            source.fileTapped(explorer.files, row - explorer.directoryCount)
    }
    // A double click on a tile is one tap: the folder it opens lays out new
    // tiles under the pointer, and the second click would open the one that
    // came there (or play a file twice).
    property real lastTileTap: -1
    function tileTapped(row, timestamp) {
        const repeated = lastTileTap >= 0 && timestamp >= lastTileTap
            && timestamp - lastTileTap < Qt.styleHints.mouseDoubleClickInterval
        lastTileTap = timestamp
        if (!repeated)
            open(row)
    }
    function selectableAt(row) {
        return source !== null && !explorer.isDirectoryAt(row) && source.isFileSelectable(explorer.pathAt(row))
    }
    function selectedAt(row) {
        return selectableAt(row) && source.isFileSelected(explorer.pathAt(row))
    }
    function setSelectedAt(row, selected) {
        if (selectableAt(row))
            source.setFileSelected(explorer.pathAt(row), selected)
    }
    // The menu of a tile, acting on the entry it was opened for.
    function showTileMenu(anchor, row, position) {
        if (!source)
            return null
        const path = explorer.pathAt(row)
        const directory = explorer.isDirectoryAt(row)
        const entries = directory ? source.directoryMenuItems(path) : source.fileMenuItems(path)
        const selectable = !directory && source.isFileSelectable(path)
        const selected = selectable && source.isFileSelected(path)
        return PopupMenus.showPopupMenuWithSelection(anchor, position, selectable, selected, entries, () => {
            // Selecting from the menu starts the selection: the caller's
            // itemSelectionInvoked follows it (it is not overwritten, so it
            // goes back once the selection is cleared).
            root.selectionInvokedFromMenu()
            root.source.setFileSelected(path, !selected)
        }, (value) => {
            if (value === null || value === undefined || value === -1 || !root.source)
                return
            if (directory)
                root.source.directoryMenuSelected(path, value)
            else
                root.source.fileMenuSelected(path, value)
        })
    }

    Column {
        id: chrome
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: root.padding.left
        anchors.rightMargin: root.padding.right
        Item { width: 1; height: root.padding.top }
        Loader {
            width: parent.width
            height: root.headerComponent ? root.headerHeight : 0
            sourceComponent: root.headerComponent
        }
        FileExplorerAddressBar {
            id: addressBar
            width: parent.width
            height: 56
            model: explorer
            onViewTypeToggled: root.viewTypeToggled(root.viewType === 0 ? 1 : 0)
            onShowHiddenFilesToggled: root.showHiddenFilesToggled(!root.showHiddenFiles)
        }
    }

    Item {
        id: area
        anchors.top: chrome.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true

        Loader {
            id: body
            width: parent.width
            height: parent.height
            sourceComponent: root.viewType === 1 ? gridView : listView
            // A new folder slides in from below (from above when going up or
            // back) while fading in.
            function reload() {
                enter.stop()
                if (root.medium <= 0) {
                    y = 0
                    opacity = 1
                    return
                }
                enterY.from = explorer.reverse ? -24 : 24
                enter.start()
            }
            ParallelAnimation {
                id: enter
                NumberAnimation { id: enterY; target: body; property: "y"; to: 0; duration: root.medium; easing.type: Easing.OutCubic }
                NumberAnimation { target: body; property: "opacity"; from: 0; to: 1; duration: root.medium; easing.type: Easing.OutCubic }
            }
        }

        // The scroll offset of a folder visited before comes back with it.
        Connections {
            target: explorer
            function onListingChanged() { Qt.callLater(root.restoreOffset) }
        }

        Loader {
            objectName: "fileExplorerEmpty"
            anchors.fill: parent
            active: root.empty && root.emptyComponent !== null
            sourceComponent: root.emptyComponent
        }
        Loader {
            objectName: "fileExplorerFailed"
            anchors.fill: parent
            active: explorer.failed && !explorer.loading && root.failedComponent !== null
            sourceComponent: root.failedComponent
        }
    }

    Component {
        id: defaultCell
        TappableText {
            property var value
            property int row: -1
            segments: value && value.segments ? value.segments : []
            separator: value ? value.separator : undefined
            font: Layouts.theme.textTheme.bodyMedium.font
            color: Layouts.theme.textTheme.bodyMedium.color
        }
    }

    // The leading square of a list row: the file's picture, or the folder or
    // file icon.
    Component {
        id: listLeading
        Item {
            property int row: -1
            property var value
            readonly property bool hasPicture: value !== undefined && value !== null && value !== ""
            width: 44
            height: 44
            MaterialIcon {
                objectName: "fileExplorerListIcon"
                anchors.centerIn: parent
                visible: !parent.hasPicture
                name: explorer.revision >= 0 && explorer.isDirectoryAt(parent.row) ? "folder" : "insert_drive_file"
                size: 24
                color: Layouts.theme.iconTheme.color
            }
            Loader {
                anchors.fill: parent
                active: parent.hasPicture
                sourceComponent: root.leadingComponent !== null ? root.leadingComponent : listPicture
                onLoaded: {
                    const square = parent
                    if (item.hasOwnProperty("source"))
                        item.source = Qt.binding(() => square.hasPicture ? square.value : "")
                }
            }
        }
    }
    Component {
        id: listPicture
        Image {
            asynchronous: true
            fillMode: Image.PreserveAspectCrop
            sourceSize.height: 96
        }
    }

    Component {
        id: listView
        ListItemTable {
            objectName: "fileExplorerList"
            model: explorer
            columnLabels: root.columnLabels
            cellRoles: root.columnLabels.map((label, i) => "cell" + i)
            cellComponents: root.columnLabels.map(() => root.cellComponent !== null ? root.cellComponent : defaultCell)
            leadingRole: "leading"
            leadingComponent: listLeading
            dividers: true
            popupMenuItemsBuilder: (row) => root.menuItems(row)
            onPopupMenuItemSelected: (row, value) => root.menuSelected(row, value)
            onTapped: (row) => root.open(row)
            selectionInvoked: root.itemSelectionInvoked
            isItemSelectable: (row) => root.selectableAt(row)
            isItemSelected: (row) => root.selectedAt(row)
            selectionNotifier: root.source
            onItemSelectionChanged: (row, selected) => root.setSelectedAt(row, selected)
            bottomClearance: root.bottomClearance
            columnWidths: root.columnWidths
            reportColumnWidths: true
            onColumnWidthsReported: (widths) => root.columnWidthsReported(widths)
        }
    }

    Component {
        id: gridView
        ScrollViewBuilder {
            id: grid
            objectName: "fileExplorerGrid"
            readonly property int folders: explorer.directoryCount
            readonly property int files: explorer.fileCount
            property int selectionRevision: 0
            Connections {
                target: root.source
                ignoreUnknownSignals: true
                function onSelectionChanged() { grid.selectionRevision++ }
            }
            margin: 8
            headers: true
            alignment: SectionedLayout.Center
            headerExtent: 56
            headerPadding: ({ left: 0, top: 0, right: 0, bottom: 0 })
            itemWidth: 300
            itemHeight: 96
            sectionCount: (folders > 0 ? 1 : 0) + (files > 0 ? 1 : 0)
            itemCounts: folders > 0 ? (files > 0 ? [folders, files] : [folders]) : (files > 0 ? [files] : [])
            leftPadding: root.padding.left
            rightPadding: root.padding.right
            bottomPadding: root.padding.bottom + root.bottomClearance
            headerDelegate: FileExplorerGridHeader {
                property int section: 0
                property real headerExtent: 56
                height: headerExtent
                label: section === 0 && grid.folders > 0 ? AdaptiveLayoutsLocalizations.folders
                                                          : AdaptiveLayoutsLocalizations.files
                margin: 8
            }
            itemDelegate: FileExplorerGridItem {
                id: tile
                property int section: 0
                property int item: 0
                property real itemWidth: 300
                property real itemHeight: 96
                width: itemWidth
                height: itemHeight
                model: explorer
                row: section === 0 && grid.folders > 0 ? item : grid.folders + item
                leadingComponent: root.leadingComponent
                selectionRevision: grid.selectionRevision
                itemSelectionInvoked: root.itemSelectionInvoked
                onTapped: (timestamp) => root.tileTapped(row, timestamp)
                onMenuRequested: (position) => root.showTileMenu(tile, row, position)
                onSelectionToggled: (selected) => root.setSelectedAt(row, selected)
                onLinkActivated: (link) => root.linkActivated(link)
            }

            // A strip along the top edge fades the tiles into the background.
            Rectangle {
                parent: grid.parent
                x: grid.x
                y: grid.y
                width: grid.width
                height: 16
                z: 1
                gradient: Gradient {
                    GradientStop { position: 0; color: Layouts.theme.scaffoldBackgroundColor }
                    GradientStop { position: 1; color: Layouts.withOpacity(Layouts.theme.scaffoldBackgroundColor, 0) }
                }
            }
        }
    }
}
