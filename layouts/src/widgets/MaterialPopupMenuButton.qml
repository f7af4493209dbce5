import QtQuick
import Sonarell.Layouts

// The vertical-ellipsis menu button of desktop rows. entriesProvider()
// returns the entries each time the menu opens, and contextProvider() (when
// given) what the menu is for, taken at that moment; the menu opens at the
// button's top-left corner plus `offset`, 112 to 280 wide; a chosen value
// reaches selected(value, context) while the button still exists.
IconButton {
    id: root

    property var entriesProvider: null
    property var contextProvider: null
    property point offset: Qt.point(0, 0)
    property string tooltipText: AdaptiveLayoutsLocalizations.more
    property var menu: null

    signal selected(var value, var context)

    iconName: "more_vert"
    iconSize: 20
    splashRadius: 20
    tooltip: tooltipText

    function showButtonMenu() {
        const entries = typeof entriesProvider === "function" ? entriesProvider() : []
        if (!entries || entries.length === 0)
            return null
        const corner = PopupMenus.cornerOf(root)
        corner.left += offset.x
        corner.top += offset.y
        const button = root
        const context = typeof contextProvider === "function" ? contextProvider() : undefined
        menu = PopupMenus.showMaterialMenu(root, entries, corner, true, (value) => {
            if (value !== null && value !== undefined && button)
                button.selected(value, context)
        })
        return menu
    }

    onClicked: showButtonMenu()
}
