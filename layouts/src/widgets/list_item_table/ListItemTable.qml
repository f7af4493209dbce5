import QtQuick
import QtQuick.Controls
import Sonarell.Layouts

// A list of items as a table (desktop) or as a list of 72-high rows
// (mobile), by the theme's layout variant.
//
// Rows come from the caller's list model `model`: a text "key" role and,
// for each label of `columnLabels`, the role named in `cellRoles`. Each
// column shows its value through the caller's Component in `cellComponents`
// (required properties: `value`, `row`); without one, as plain text. The
// leading square shows `leadingComponent` (required `row`, `value`) or the
// value of `leadingRole` as one line of text that shrinks to fit.
//
// The caller owns the selection: selection is on when `isItemSelected` is a
// function; `selectionNotifier` is an object whose `selectionChanged()`
// signal makes the check boxes read the selection again.
Item {
    id: root

    property Component headerComponent: null
    property Component footerComponent: null
    // Room after the last row (and the footer) of the desktop table, in
    // whole empty rows, for a floating button over the table's foot.
    property real bottomClearance: 0
    // Mobile: the band at the list's top that something floats over; the
    // scroll thumb travels below it.
    property real scrollbarTopInset: 0
    readonly property int trailingRows: desktop ? Math.ceil(Math.max(0, bottomClearance) / rowHeight) : 0
    property var columnLabels: []
    property QtObject model: null
    property var cellRoles: []
    property var cellComponents: []
    property Component leadingComponent: null
    property string leadingRole: ""
    // (row) => entries [{value, text, icon}], or null: rows have no menu.
    property var popupMenuItemsBuilder: null
    property bool selectionInvoked: false
    property var isItemSelectable: null
    property var isItemSelected: null
    property QtObject selectionNotifier: null
    // false: the table never scrolls (and shows no scroll bars).
    property bool scrollable: true
    property string pageStorageKey: ""
    property bool dividers: false
    property Component headerIcon: null
    property var columnFractions: []
    property var columnWidths: []
    // Whether the caller keeps the widths the user sets (columnWidthsReported).
    property bool reportColumnWidths: false
    // Mobile only.
    property bool pageSection: false
    property Flickable pageFlickable: null
    property var headerHeight: undefined
    property bool scrollbarLabel: false
    property var labelStyle: null

    signal tapped(int index)
    signal popupMenuItemSelected(int index, int value)
    signal itemSelectionChanged(int index, bool selected)
    signal columnWidthsReported(var widths)

    readonly property int layoutVariant: Layouts.theme.layoutVariant
    readonly property bool mobile: layoutVariant === 2
    readonly property bool desktop: layoutVariant === 0 || layoutVariant === -1
    readonly property bool selectionEnabled: typeof isItemSelected === "function"
    readonly property bool hasMenu: typeof popupMenuItemsBuilder === "function"
    readonly property int itemCount: tableModel.itemCount
    readonly property real rowHeight: mobile ? 72 : 52
    readonly property alias tableModel: tableModel
    readonly property Item view: content.item

    // The desktop row under the mouse pointer, -1 when none.
    property int hoverIndex: -1
    // Grows whenever selectionNotifier reports a change.
    property int selectionRevision: 0
    // Every mobile row shows its check box: selectionInvoked when the table
    // is made, afterwards set only by a selection made through an item menu.
    property bool itemSelectionInvoked: false
    Component.onCompleted: itemSelectionInvoked = selectionInvoked
    // The item menu opened last.
    property var openMenu: null

    // A double click is one tap: a second tap on the same row within the
    // double-click interval is not reported again (the row would open twice).
    property int lastTapRow: -1
    property real lastTapTime: 0
    function tap(i, timestamp) {
        const repeated = i === lastTapRow && timestamp >= lastTapTime
            && timestamp - lastTapTime < Qt.styleHints.mouseDoubleClickInterval
        lastTapRow = i
        lastTapTime = timestamp
        if (!repeated)
            root.tapped(i)
    }

    function selected(i) {
        return selectionEnabled && selectionRevision >= 0 && isItemSelected(i) === true
    }
    function selectable(i) {
        if (!selectionEnabled)
            return false
        if (typeof isItemSelectable !== "function")
            return true
        return isItemSelectable(i) !== false
    }
    function menuEntries(i) {
        if (!hasMenu)
            return []
        return popupMenuItemsBuilder(i) || []
    }
    // Opens the item menu of row i (at position {left, top, right, bottom},
    // or at the anchor without one).
    // A menu acts on the item it was opened for, wherever its row is when an
    // entry is chosen (rows move under an open menu): the item's key is taken
    // when the menu opens. Nothing happens when the item has gone; a source
    // without keys keeps the row of the opening.
    function menuTarget(i) {
        return { key: tableModel.keyAt(i), row: i }
    }
    function menuTargetRow(target) {
        if (!target)
            return -1
        if (target.key === "")
            return target.row
        return tableModel.rowOfKey(target.key, target.row)
    }
    function menuItemSelectedFor(target, value) {
        const row = menuTargetRow(target)
        if (row >= 0)
            root.popupMenuItemSelected(row, value)
    }

    function showPopupMenu(anchor, i, position, afterSelection) {
        if (!hasMenu)
            return null
        const target = menuTarget(i)
        const isSelected = selected(i)
        // The menu reports when it has closed: by then the table may be gone
        // (its page left meanwhile), and nothing is left to act on.
        openMenu = PopupMenus.showPopupMenuWithSelection(anchor, position || null, selectable(i), isSelected,
                                                    menuEntries(i), () => {
            if (!root)
                return
            const row = root.menuTargetRow(target)
            if (row < 0)
                return
            root.itemSelectionInvoked = true
            root.itemSelectionChanged(row, !isSelected)
            if (typeof afterSelection === "function")
                afterSelection()
        }, (value) => {
            if (root && value !== null && value !== undefined && value !== -1)
                root.menuItemSelectedFor(target, value)
        })
        return openMenu
    }

    Connections {
        target: root.selectionNotifier
        ignoreUnknownSignals: true
        function onSelectionChanged() { root.selectionRevision++ }
    }

    ItemTableModel {
        id: tableModel
        sourceModel: root.model
        cellRoles: root.cellRoles
        footer: root.footerComponent !== null
        trailingRows: root.trailingRows
    }

    Loader {
        id: content
        anchors.fill: parent
        sourceComponent: root.desktop ? desktopLayout : root.mobile ? mobileLayout : null
        Component.onCompleted: {
            if (!root.desktop && !root.mobile)
                Layouts.reportUnbuiltVariant("ListItemTable", root.layoutVariant)
        }
    }

    Component {
        id: desktopLayout
        DesktopItemTable { table: root }
    }
    Component {
        id: mobileLayout
        MobileItemList { table: root }
    }
}
