pragma Singleton
import QtQuick
import Sonarell.Layouts

// Opens the item menus. Entries are data, {value, text, icon, enabled}, each
// value a whole number; the chosen value reaches the callback, null when the
// menu is dismissed, exactly once. Positions are {left, top, right, bottom}
// in window coordinates as ContextMenuListener reports them. Each call
// returns the menu it opened (null when none opened).
QtObject {
    id: root

    // Made on first use (the menus live in this module too).
    property Component desktopMenu: null
    property Component mobileSheet: null

    function component(name) {
        const c = Qt.createComponent(Qt.resolvedUrl("../widgets/" + name + ".qml"))
        if (c.status === Component.Error)
            console.warn(c.errorString())
        return c
    }

    // The position of an item's top-left corner in its window.
    function cornerOf(item) {
        const window = item && item.Window.window
        const p = item ? item.mapToItem(null, 0, 0) : Qt.point(0, 0)
        return { left: p.x, top: p.y, right: window ? window.width : 0, bottom: window ? window.height : 0 }
    }

    function finish(callback, value) {
        if (typeof callback === "function")
            callback(value)
    }

    // The desktop menu at a position. constrained: widths from 112 to 280.
    function showMaterialMenu(anchor, entries, position, constrained, callback, options) {
        const properties = {
            entries: entries, position: position, constrained: constrained !== false, callback: callback
        }
        if (options && options.color !== undefined)
            properties.menuColor = options.color
        if (options && options.elevation !== undefined)
            properties.menuElevation = options.elevation
        if (!desktopMenu)
            desktopMenu = component("MaterialPopupMenu")
        const menu = desktopMenu.createObject(anchor, properties)
        if (!menu) {
            finish(callback, null)
            return null
        }
        menu.closed.connect(() => Qt.callLater(() => menu.destroy()))
        menu.open()
        return menu
    }

    // The adaptive menu: the desktop menu (as wide as its entries) or the
    // mobile sheet. Without a position the desktop menu opens at the
    // anchor's top-left corner.
    function showMenuItems(anchor, entries, position, callback) {
        if (!entries || entries.length === 0) {
            finish(callback, null)
            return null
        }
        const variant = Layouts.theme.layoutVariant
        if (variant === 0 || variant === -1)
            return showMaterialMenu(anchor, entries, position || cornerOf(anchor), false, callback)
        if (variant === 2) {
            if (!mobileSheet)
                mobileSheet = component("MobileMenuSheet")
            // Owned by the window, not by the anchor: a choice may take the
            // anchor away (a row rebuilt by what was chosen), and the sheet
            // ends its own way.
            const window = anchor && anchor.Window.window
            const owner = window && window.contentItem ? window.contentItem : anchor
            const sheet = mobileSheet.createObject(owner, { entries: entries, callback: callback })
            if (!sheet) {
                finish(callback, null)
                return null
            }
            sheet.closed.connect(() => Qt.callLater(() => sheet.destroy()))
            sheet.open()
            return sheet
        }
        Layouts.reportUnbuiltVariant("showMenuItems", variant)
        finish(callback, null)
        return null
    }

    // The menu of an item that takes part in multi-selection: on mobile a
    // Select (or Unselect) entry of value -1 comes first; choosing it runs
    // onSelect and completes with -1.
    function showPopupMenuWithSelection(anchor, position, selectable, selected, entries, onSelect, callback) {
        const mobile = Layouts.theme.layoutVariant === 2
        let all = entries || []
        if (mobile && selectable) {
            all = [{
                value: -1, height: 48,
                icon: selected ? "check_box_outline_blank" : "check",
                text: selected ? AdaptiveLayoutsLocalizations.unselect : AdaptiveLayoutsLocalizations.select
            }].concat(all)
        }
        return showMenuItems(anchor, all, position, (value) => {
            if (value === -1 && mobile && selectable && typeof onSelect === "function")
                onSelect()
            finish(callback, value)
        })
    }
}
