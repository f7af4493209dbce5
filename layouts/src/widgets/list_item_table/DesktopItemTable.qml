import QtQuick
import QtQuick.Controls
import Sonarell.Layouts

// The desktop form of ListItemTable: the caller's header view, an optional
// divider, then a header row of labels over three table views joined by
// syncView: the fixed leading column, the data columns (which scroll
// sideways, the header row following them) and the fixed menu column.
// All rows are 52 high and their delegates are reused.
Item {
    id: root

    required property Item table
    readonly property real rowHeight: 52
    readonly property real fixedWidth: 52
    readonly property var theme: Layouts.theme
    readonly property real barThickness: theme.scrollbar.thickness > 0 ? theme.scrollbar.thickness : 0
    readonly property alias columns: columns
    readonly property alias leadingView: leadingView
    readonly property alias dataView: dataView
    readonly property alias menuView: menuView
    readonly property alias headerRow: headerRow
    readonly property alias area: area

    // The item row at y in the area (header and footer rows are none): -1.
    function rowAt(y) {
        if (y < rowHeight || y >= area.height)
            return -1
        const row = Math.floor((y - rowHeight + dataView.contentY) / rowHeight)
        return row >= 0 && row < table.itemCount ? row : -1
    }

    TableColumns {
        id: columns
        areaWidth: area.width
        labelCount: root.table.columnLabels.length
        hasMenu: root.table.hasMenu
        scrollbarThickness: root.barThickness
        columnWidths: root.table.columnWidths || []
        columnFractions: root.table.columnFractions || []
        reportsWidths: root.table.reportColumnWidths
        onWidthsChanged: dataView.forceLayout()
        onResized: (widths) => root.table.columnWidthsReported(widths)
    }

    ItemTableModel {
        id: leadingModel
        sourceModel: root.table.model
        cellRoles: [root.table.leadingRole]
        footer: root.table.footerComponent !== null
        trailingRows: root.table.trailingRows
    }
    ItemTableModel {
        id: menuModel
        sourceModel: root.table.model
        cellRoles: [""]
        footer: root.table.footerComponent !== null
        trailingRows: root.table.trailingRows
    }

    Column {
        id: top
        width: parent.width
        Loader {
            id: headerLoader
            width: parent.width
            sourceComponent: root.table.headerComponent
        }
        Rectangle {
            objectName: "headerDivider"
            visible: root.table.dividers
            width: parent.width
            height: 1
            color: root.theme.dividerColor
        }
    }

    component Border: Rectangle {
        color: root.theme.dividerColor
        visible: root.table.dividers
    }

    // A handle that resizes a data column while it is dragged.
    component ResizeHandle: MouseArea {
        property int column: 0
        property real startX: 0
        property real startWidth: 0
        width: 9
        height: parent.height
        hoverEnabled: true
        preventStealing: true
        cursorShape: Qt.SplitHCursor
        onPressed: (mouse) => {
            startX = mapToItem(root, mouse.x, 0).x
            startWidth = columns.widthOf(column)
        }
        onPositionChanged: (mouse) => {
            if (pressed)
                columns.resize(column, startWidth + mapToItem(root, mouse.x, 0).x - startX)
        }
        Rectangle {
            anchors.centerIn: parent
            width: 3
            height: parent.height - 16
            radius: 1.5
            color: root.theme.colorScheme.primary
            opacity: parent.containsMouse || parent.pressed ? 1 : 0
        }
    }

    // The leading square: the caller's view, else the value as one line
    // that shrinks down to 4 pixels until it fits.
    component LeadingSquare: Item {
        property int row: -1
        property var value
        property Component view: null
        width: root.fixedWidth
        height: root.rowHeight
        Loader {
            anchors.centerIn: parent
            sourceComponent: parent.view
            onLoaded: {
                const square = parent
                if (item.hasOwnProperty("row"))
                    item.row = Qt.binding(() => square.row)
                if (item.hasOwnProperty("value"))
                    item.value = Qt.binding(() => square.value)
            }
        }
        Text {
            objectName: "leadingText"
            visible: parent.view === null
            anchors.fill: parent
            text: parent.value === undefined || parent.value === null ? "" : String(parent.value)
            textFormat: Text.PlainText
            font: root.theme.textTheme.bodyMedium.font
            color: root.theme.textTheme.bodyMedium.color
            fontSizeMode: Text.Fit
            minimumPixelSize: 4
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }

    Item {
        id: area
        anchors.top: top.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true

        readonly property real viewHeight: Math.max(0, height - root.rowHeight)

        HoverHandler {
            id: hover
            acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
        }
        Binding {
            target: root.table
            property: "hoverIndex"
            value: hover.hovered && dataView.contentY >= -Infinity ? root.rowAt(hover.point.position.y) : -1
        }
        ContextMenuListener {
            onSecondaryPressed: (position) => {
                const p = area.mapFromItem(null, position.left, position.top)
                const row = root.rowAt(p.y)
                if (row >= 0)
                    root.table.showPopupMenu(area, row, position)
            }
        }

        // The header row.
        Item {
            id: headerRow
            width: parent.width
            height: root.rowHeight
            LeadingSquare {
                objectName: "headerLeading"
                view: root.table.headerIcon
                Border { anchors.right: parent.right; width: 1; height: parent.height }
            }
            Item {
                x: root.fixedWidth
                width: dataView.width
                height: parent.height
                clip: true
                Row {
                    x: -dataView.contentX
                    Repeater {
                        model: root.table.columnLabels
                        delegate: Item {
                            id: headerCell
                            required property int index
                            required property string modelData
                            readonly property int column: index + 1
                            objectName: "headerCell_" + index
                            width: columns.widths.length > column ? columns.widths[column] : 0
                            height: root.rowHeight
                            Text {
                                anchors.fill: parent
                                leftPadding: 8
                                rightPadding: 8
                                text: headerCell.modelData
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                verticalAlignment: Text.AlignVCenter
                                font: root.theme.textTheme.titleSmall.font
                                color: root.theme.textTheme.titleSmall.color
                            }
                            TapHandler { onTapped: columnControl.openFor(headerCell) }
                            Border {
                                visible: root.table.dividers && (headerCell.index < root.table.columnLabels.length - 1 || root.table.hasMenu)
                                anchors.right: parent.right
                                width: 1
                                height: parent.height
                            }
                            ResizeHandle {
                                objectName: "resizeHandle_" + headerCell.index
                                column: headerCell.column
                                x: parent.width - width / 2 - 1
                            }
                        }
                    }
                }
            }
            Border {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
            }
        }

        // The column-control popup: opened from a header cell, over it, with
        // handles that resize the column while dragged.
        Popup {
            id: columnControl
            objectName: "columnControl"
            property Item cell: null
            function openFor(cell) {
                columnControl.cell = cell
                open()
            }
            parent: cell
            x: 0
            y: 0
            width: cell ? cell.width : 0
            height: root.rowHeight
            padding: 0
            modal: false
            closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
            background: Rectangle {
                color: "transparent"
                border.width: 2
                border.color: root.theme.colorScheme.primary
            }
            contentItem: Item {
                ResizeHandle {
                    objectName: "controlHandle"
                    column: columnControl.cell ? columnControl.cell.column : 0
                    anchors.right: parent.right
                }
            }
        }

        TableView {
            id: leadingView
            // The wheel glides the rows as in the other views, to the end of
            // every row (the trailing ones too).
            SmoothWheel { flickable: dataView }
            objectName: "leadingView"
            y: root.rowHeight
            width: root.fixedWidth
            height: area.viewHeight
            model: leadingModel
            syncView: dataView
            syncDirection: Qt.Vertical
            interactive: root.table.scrollable
            boundsBehavior: Flickable.StopAtBounds
            flickDeceleration: ScrollPhysics.deceleration
            maximumFlickVelocity: ScrollPhysics.maximumFlingVelocity
            FlickPhysics {}
            reuseItems: true
            clip: true
            columnWidthProvider: () => root.fixedWidth
            rowHeightProvider: () => root.rowHeight
            delegate: Item {
                id: leadingCell
                required property int row
                required property var value
                required property bool footer
                readonly property bool showCheckBox: !footer && root.table.selectionEnabled
                    && root.table.selectable(row)
                    && (root.table.hoverIndex === row || root.table.selected(row))
                implicitWidth: root.fixedWidth
                implicitHeight: root.rowHeight
                TapHandler {
                    onTapped: (eventPoint) => { if (!leadingCell.footer) root.table.tap(leadingCell.row, eventPoint.timestamp) }
                }
                LeadingSquare {
                    visible: !leadingCell.footer && !leadingCell.showCheckBox
                    row: leadingCell.row
                    value: leadingCell.value
                    view: root.table.leadingComponent
                }
                CheckBox {
                    objectName: "rowCheckBox"
                    visible: leadingCell.showCheckBox
                    anchors.centerIn: parent
                    checked: root.table.selected(leadingCell.row)
                    onToggled: {
                        root.table.itemSelectionChanged(leadingCell.row, checked)
                        checked = Qt.binding(() => root.table.selected(leadingCell.row))
                    }
                }
                Border { visible: root.table.dividers && !leadingCell.footer; anchors.right: parent.right; width: 1; height: parent.height }
                Border { visible: root.table.dividers && !leadingCell.footer; anchors.bottom: parent.bottom; width: parent.width; height: 1 }
            }
        }

        TableView {
            id: dataView
            SmoothWheel { flickable: dataView }
            objectName: "dataView"
            x: root.fixedWidth
            y: root.rowHeight
            width: Math.max(0, area.width - root.fixedWidth - (root.table.hasMenu ? root.fixedWidth : 0) - root.barThickness)
            height: area.viewHeight
            model: root.table.tableModel
            interactive: root.table.scrollable
            boundsBehavior: Flickable.StopAtBounds
            flickDeceleration: ScrollPhysics.deceleration
            maximumFlickVelocity: ScrollPhysics.maximumFlingVelocity
            FlickPhysics {}
            reuseItems: true
            clip: true
            columnWidthProvider: (column) => columns.widthOf(column + 1)
            rowHeightProvider: () => root.rowHeight
            ScrollBar.vertical: ThemedScrollBar {
                objectName: "verticalScrollBar"
                parent: area
                x: area.width - width
                y: root.rowHeight
                height: area.viewHeight
                visible: root.table.scrollable && size < 1
            }
            ScrollBar.horizontal: ThemedScrollBar {
                objectName: "horizontalScrollBar"
                parent: area
                x: root.fixedWidth
                y: area.height - height
                width: dataView.width
                visible: root.table.scrollable && size < 1
            }
            delegate: Item {
                id: cell
                required property int row
                required property int column
                required property var value
                required property bool footer
                readonly property Component component: {
                    const list = root.table.cellComponents
                    return list && column < list.length && list[column] ? list[column] : null
                }
                implicitWidth: columns.widthOf(column + 1)
                implicitHeight: root.rowHeight
                TapHandler {
                    onTapped: (eventPoint) => { if (!cell.footer) root.table.tap(cell.row, eventPoint.timestamp) }
                }
                Loader {
                    id: cellLoader
                    active: !cell.footer
                    x: 8
                    width: parent.width - 16
                    height: parent.height
                    sourceComponent: cell.component !== null ? cell.component : plainCell
                    onLoaded: {
                        if (item.hasOwnProperty("value"))
                            item.value = Qt.binding(() => cell.value)
                        if (item.hasOwnProperty("row"))
                            item.row = Qt.binding(() => cell.row)
                    }
                }
                Border {
                    visible: root.table.dividers && !cell.footer
                        && (cell.column < root.table.columnLabels.length - 1 || root.table.hasMenu)
                    anchors.right: parent.right
                    width: 1
                    height: parent.height
                }
                Border { visible: root.table.dividers && !cell.footer; anchors.bottom: parent.bottom; width: parent.width; height: 1 }
            }
        }

        TableView {
            id: menuView
            SmoothWheel { flickable: dataView }
            objectName: "menuView"
            visible: root.table.hasMenu
            x: root.fixedWidth + dataView.width
            y: root.rowHeight
            width: root.table.hasMenu ? root.fixedWidth : 0
            height: area.viewHeight
            model: root.table.hasMenu ? menuModel : null
            syncView: dataView
            syncDirection: Qt.Vertical
            interactive: root.table.scrollable
            boundsBehavior: Flickable.StopAtBounds
            flickDeceleration: ScrollPhysics.deceleration
            maximumFlickVelocity: ScrollPhysics.maximumFlingVelocity
            FlickPhysics {}
            reuseItems: true
            clip: true
            columnWidthProvider: () => root.fixedWidth
            rowHeightProvider: () => root.rowHeight
            delegate: Item {
                id: menuCell
                required property int row
                required property bool footer
                readonly property var entries: footer ? [] : root.table.menuEntries(row)
                implicitWidth: root.fixedWidth
                implicitHeight: root.rowHeight
                Item {
                    anchors.centerIn: parent
                    width: 36
                    height: 36
                    MaterialPopupMenuButton {
                        objectName: "rowMenuButton"
                        anchors.fill: parent
                        visible: menuCell.entries.length > 0
                        entriesProvider: () => root.table.menuEntries(menuCell.row)
                        // The row's item, taken when the menu opens.
                        contextProvider: () => root.table.menuTarget(menuCell.row)
                        onSelected: (value, target) => root.table.menuItemSelectedFor(target, value)
                    }
                }
                Border { visible: root.table.dividers && !menuCell.footer; anchors.bottom: parent.bottom; width: parent.width; height: 1 }
            }
        }

        // The footer view, one row after the last item, across the table.
        Item {
            y: root.rowHeight
            width: root.fixedWidth + dataView.width + (root.table.hasMenu ? root.fixedWidth : 0)
            height: area.viewHeight
            clip: true
            visible: root.table.footerComponent !== null
            Loader {
                objectName: "footerLoader"
                y: root.table.itemCount * root.rowHeight - dataView.contentY
                width: parent.width
                height: root.rowHeight
                sourceComponent: root.table.footerComponent
            }
        }
    }

    Component {
        id: plainCell
        Text {
            property var value
            text: value === undefined || value === null ? "" : String(value)
            textFormat: Text.PlainText
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
            font: root.theme.textTheme.bodyMedium.font
            color: root.theme.textTheme.bodyMedium.color
        }
    }
}
