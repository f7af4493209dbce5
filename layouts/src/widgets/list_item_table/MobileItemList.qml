import QtQuick
import QtQuick.Controls
import Sonarell.Layouts

// The mobile form of ListItemTable: rows 72 high with a leading square (or,
// while selection is shown, a check box), a title and a subtitle from the
// row's tappable-text cells, its other cells and a menu button, each row
// with a 1-pixel divider below. Either a scroll view of its own or, with
// `pageSection` (and no scroll bar label), a section of the enclosing page
// (`pageFlickable`) that only builds the rows near that page's visible area.
Item {
    id: root

    required property Item table
    readonly property var theme: Layouts.theme
    readonly property bool sectionForm: table.pageSection && !table.scrollbarLabel
    readonly property bool hasHeader: table.headerComponent !== null
    readonly property bool hasFooter: table.footerComponent !== null
    readonly property real headerBoxHeight: table.headerHeight !== undefined && table.headerHeight !== null ? table.headerHeight : 72
    readonly property int itemCount: table.itemCount
    readonly property alias list: list

    implicitHeight: sectionForm ? list.contentHeight : 0

    // The scroll bar label of a position: the item's key; the footer and a
    // row without a key have none.
    function labelOf(item) {
        return item < itemCount ? table.tableModel.keyAt(item) : ""
    }

    ScrollViewBuilder {
        id: list
        anchors.fill: parent
        span: 1
        margin: 0
        headers: true
        alignment: SectionedLayout.Center
        sectionCount: 1
        headerPadding: ({ left: 0, top: 0, right: 0, bottom: 0 })
        headerExtent: root.hasHeader ? root.headerBoxHeight + 1 : 0
        itemCounts: [root.itemCount + (root.hasFooter ? 1 : 0)]
        itemWidth: width
        itemHeight: 73
        interactive: root.table.scrollable
        storageKey: root.table.pageStorageKey
        scrollbarLabel: root.table.scrollbarLabel
        scrollbarTopInset: root.table.scrollbarTopInset
        labelProvider: (section, item) => root.labelOf(item)
        labelFont: root.table.labelStyle && root.table.labelStyle.font !== undefined ? root.table.labelStyle.font : Layouts.theme.textTheme.bodyLarge.font
        shrinkWrap: root.sectionForm
        viewport: root.sectionForm ? root.table.pageFlickable : null
        // A page's rows follow the page over its first frames.
        rowsPerFrame: root.sectionForm ? 2 : 0

        headerDelegate: Component {
            Item {
                property int section: -1
                property real headerExtent
                objectName: "mobileHeaderRow"
                Loader {
                    width: parent.width
                    height: root.headerBoxHeight
                    sourceComponent: root.table.headerComponent
                }
                Rectangle {
                    objectName: "rowDivider"
                    y: root.headerBoxHeight
                    width: parent.width
                    height: 1
                    color: root.theme.dividerColor
                }
            }
        }

        itemDelegate: Component {
            Item {
                id: slot
                property int section: -1
                property int item: -1
                property real itemWidth
                property real itemHeight
                readonly property bool footer: item >= root.itemCount
                objectName: footer ? "mobileFooterRow" : "mobileItemRow"
                width: itemWidth
                height: itemHeight
                MobileRow {
                    visible: !slot.footer
                    row: slot.footer ? -1 : slot.item
                }
                // The footer keeps its own height when it has one.
                Loader {
                    active: slot.footer
                    width: parent.width
                    height: item && item.implicitHeight > 0 ? item.implicitHeight : 72
                    sourceComponent: root.table.footerComponent
                }
                // Between neighbours; below the last item only in the
                // page-section form when a footer follows.
                Rectangle {
                    objectName: "rowDivider"
                    visible: !slot.footer && (slot.item < root.itemCount - 1 || (root.sectionForm && root.hasFooter))
                    y: 72
                    width: parent.width
                    height: 1
                    color: root.theme.dividerColor
                }
            }
        }
    }

    component MobileRow: Item {
        id: rowItem
        property int row: -1
        property int redraws: 0
        // The model's revision is read so that a row follows changes of its
        // content (its index stays the same).
        readonly property int revision: root.table.tableModel.revision
        readonly property var cells: {
            const out = []
            if (row < 0 || revision < 0)
                return out
            const n = root.table.columnLabels.length
            for (let c = 0; c < n; ++c)
                out.push(root.table.tableModel.valueAt(row, c))
            return out
        }
        readonly property string title: MobileRowText.title(cells)
        readonly property string subtitle: MobileRowText.subtitle(cells)
        readonly property bool showCheckBox: row >= 0 && redraws >= 0 && root.table.selectionEnabled
            && root.table.selectable(row) && (root.table.selected(row) || root.table.itemSelectionInvoked)
        readonly property var entries: row >= 0 ? root.table.menuEntries(row) : []
        readonly property bool leadingIsView: root.table.leadingComponent !== null
        readonly property var leadingValue: row >= 0 && revision >= 0 && root.table.leadingRole !== ""
            ? root.table.tableModel.roleValueAt(row, root.table.leadingRole) : undefined
        width: parent ? parent.width : 0
        height: 72

        TapHandler {
            onTapped: (eventPoint) => root.table.tap(rowItem.row, eventPoint.timestamp)
            onLongPressed: root.table.showPopupMenu(rowItem, rowItem.row, null, () => rowItem.redraws++)
        }

        Row {
            height: 72
            width: parent.width
            Item {
                objectName: "mobileLeading"
                readonly property real leftMargin: !rowItem.showCheckBox && !rowItem.leadingIsView ? 4 : 0
                readonly property real rightMargin: rowItem.leadingIsView ? 16 : (rowItem.showCheckBox ? 0 : 4)
                width: 72 + leftMargin + rightMargin
                height: 72
                Item {
                    x: parent.leftMargin
                    width: 72
                    height: 72
                    Loader {
                        anchors.centerIn: parent
                        active: !rowItem.showCheckBox && rowItem.leadingIsView
                        sourceComponent: root.table.leadingComponent
                        onLoaded: {
                            if (item.hasOwnProperty("row"))
                                item.row = Qt.binding(() => rowItem.row)
                        }
                    }
                    Text {
                        objectName: "leadingText"
                        visible: !rowItem.showCheckBox && !rowItem.leadingIsView
                        anchors.fill: parent
                        text: rowItem.leadingValue === undefined || rowItem.leadingValue === null ? "" : String(rowItem.leadingValue)
                        textFormat: Text.PlainText
                        font.family: root.theme.textTheme.bodyMedium.font.family
                        font.pixelSize: 18
                        color: root.theme.textTheme.bodyMedium.color
                        fontSizeMode: Text.Fit
                        minimumPixelSize: 4
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    TapHandler {
                        enabled: rowItem.showCheckBox
                        onTapped: root.table.itemSelectionChanged(rowItem.row, !root.table.selected(rowItem.row))
                    }
                    // Made when the selection first shows on this row.
                    Loader {
                        anchors.centerIn: parent
                        active: rowItem.showCheckBox || item !== null
                        sourceComponent: CheckBox {
                            objectName: "rowCheckBox"
                            visible: rowItem.showCheckBox
                            checked: root.table.selected(rowItem.row)
                            onToggled: {
                                root.table.itemSelectionChanged(rowItem.row, checked)
                                checked = Qt.binding(() => root.table.selected(rowItem.row))
                            }
                        }
                    }
                }
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, rowItem.width - x - otherCells.width - 16 - menuBox.width)
                Text {
                    objectName: "mobileTitle"
                    visible: rowItem.title.trim() !== ""
                    width: parent.width
                    text: rowItem.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: root.theme.textTheme.titleMedium.font
                    color: root.theme.textTheme.titleMedium.color
                }
                Text {
                    objectName: "mobileSubtitle"
                    visible: rowItem.subtitle.trim() !== ""
                    width: parent.width
                    text: rowItem.subtitle
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: root.theme.textTheme.bodyMedium.font
                    color: root.theme.textTheme.bodyMedium.color
                }
            }
            Row {
                id: otherCells
                height: 72
                Repeater {
                    model: rowItem.cells.length
                    delegate: Item {
                        id: other
                        required property int index
                        readonly property var value: rowItem.cells[index]
                        readonly property bool shown: !MobileRowText.isTappableText(value)
                        visible: shown
                        width: shown ? 16 + loader.width : 0
                        height: 72
                        Loader {
                            id: loader
                            x: 16
                            anchors.verticalCenter: parent.verticalCenter
                            active: other.shown
                            width: item ? item.implicitWidth : 0
                            sourceComponent: {
                                const list = root.table.cellComponents
                                return list && other.index < list.length && list[other.index] ? list[other.index] : plainCell
                            }
                            onLoaded: {
                                if (item.hasOwnProperty("value"))
                                    item.value = Qt.binding(() => other.value)
                                if (item.hasOwnProperty("row"))
                                    item.row = Qt.binding(() => rowItem.row)
                            }
                        }
                    }
                }
            }
            Item { width: 16; height: 72 }
            Item {
                id: menuBox
                width: rowItem.entries.length > 0 ? 72 : 0
                height: 72
                IconButton {
                    objectName: "mobileMenuButton"
                    visible: rowItem.entries.length > 0
                    anchors.centerIn: parent
                    iconName: "more_vert"
                    iconSize: 24
                    splashRadius: 20
                    tooltip: AdaptiveLayoutsLocalizations.more
                    onClicked: root.table.showPopupMenu(this, rowItem.row, null, () => rowItem.redraws++)
                }
            }
        }
    }

    Component {
        id: plainCell
        Text {
            property var value
            text: value === undefined || value === null ? "" : String(value)
            textFormat: Text.PlainText
            font: root.theme.textTheme.bodyMedium.font
            color: root.theme.textTheme.bodyMedium.color
        }
    }
}
