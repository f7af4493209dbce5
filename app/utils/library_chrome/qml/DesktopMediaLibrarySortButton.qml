import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material as M
import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.Utils

// The tab's sort control: the sort option and the direction, each a button
// opening its menu. A choice is applied to the library first and then stored
// (LibraryChrome); a failure is announced there and shown by the frame.
Row {
    id: root

    // The library location the control belongs to; its last segment names
    // the tab.
    property string location
    property bool floating: false

    readonly property string tab: location.split("?")[0].split("/").pop()
    readonly property var labelKeys: LibraryChrome.sortLabels(tab)
    // Re-read whenever the library or a stored sort changes.
    readonly property int sortIndex: LibraryChrome.revision >= 0 ? LibraryChrome.sortIndex(tab) : -1
    readonly property bool ascending: LibraryChrome.revision >= 0 && LibraryChrome.sortAscending(tab)
    readonly property string sortLabel: sortIndex >= 0 && sortIndex < labelKeys.length ? Localization[labelKeys[sortIndex]] : ""
    readonly property string orderLabel: ascending ? Localization.ASCENDING : Localization.DESCENDING
    readonly property alias sortMenu: sortMenu
    readonly property alias orderMenu: orderMenu
    readonly property alias sortControl: sortControl
    readonly property alias orderControl: orderControl

    spacing: 4
    LayoutMirroring.enabled: false

    LibraryInkButton {
        id: sortControl
        objectName: "sortTypeControl"
        prefix: Localization.SORT_BY + ": "
        label: root.sortLabel
        chevron: true
        radius: root.floating ? 0 : 4
        outerPadding: root.floating ? 0 : 8
        onClicked: sortMenu.visible ? sortMenu.close() : sortMenu.open()

        Menu {
            id: sortMenu
            objectName: "sortTypeMenu"
            // Drawn plain where shader effects are not (the style's surface
            // is its shadow's layer, and nothing at all without it).
            background: DialogBackground {
                implicitWidth: 200
                implicitHeight: 48
                elevation: 8
                color: Layouts.theme.popupMenu.color.a > 0 ? Layouts.theme.popupMenu.color : Layouts.theme.colorScheme.surface
            }
            // The theme's menu colour, not the page's (black in a dark theme).
            M.Material.background: Layouts.theme.popupMenu.color.a > 0 ? Layouts.theme.popupMenu.color : Layouts.theme.colorScheme.surface
            y: sortControl.height + (root.floating ? 8 : -8)
            // A press on the control itself toggles the menu instead.
            closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
            modal: false
            // The items are made when the menu first opens: the window's
            // first frame does not wait for menus nobody opened.
            property bool built: false
            onAboutToShow: built = true
            Instantiator {
                active: sortMenu.built
                model: root.labelKeys
                onObjectAdded: (index, object) => sortMenu.insertItem(index, object)
                onObjectRemoved: (index, object) => sortMenu.removeItem(object)
                MenuItem {
                    id: sortItem
                    // Instantiator's context: index and modelData.
                    readonly property int choice: index
                    text: Localization[modelData]
                    contentItem: Row {
                        spacing: 12
                        Text {
                            objectName: "sortCheck"
                            text: "check"
                            font.family: "Material Icons"
                            font.pixelSize: 20
                            color: Layouts.theme.iconTheme.color
                            opacity: sortItem.choice === root.sortIndex ? 1 : 0
                        }
                        Text {
                            text: Localization[modelData]
                            textFormat: Text.PlainText
                            font: Layouts.theme.textTheme.bodyLarge.font
                            color: Layouts.theme.colorScheme.onSurface
                        }
                    }
                    onTriggered: LibraryChrome.chooseSortType(root.tab, sortItem.choice)
                }
            }
        }
    }

    LibraryInkButton {
        id: orderControl
        objectName: "orderControl"
        prefix: Localization.ORDER + ": "
        label: root.orderLabel
        chevron: true
        radius: root.floating ? 0 : 4
        outerPadding: root.floating ? 0 : 8
        // The control reads left to right in both forms; in the floating
        // card its menu lines up with the card's right edge instead.
        onClicked: orderMenu.visible ? orderMenu.close() : orderMenu.open()

        Menu {
            id: orderMenu
            objectName: "orderMenu"
            // Drawn plain where shader effects are not (the style's surface
            // is its shadow's layer, and nothing at all without it).
            background: DialogBackground {
                implicitWidth: 200
                implicitHeight: 48
                elevation: 8
                color: Layouts.theme.popupMenu.color.a > 0 ? Layouts.theme.popupMenu.color : Layouts.theme.colorScheme.surface
            }
            M.Material.background: Layouts.theme.popupMenu.color.a > 0 ? Layouts.theme.popupMenu.color : Layouts.theme.colorScheme.surface
            x: root.floating ? orderControl.width - width : 0
            y: orderControl.height + (root.floating ? 8 : -8)
            closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
            modal: false
            property bool built: false
            onAboutToShow: built = true
            Instantiator {
                active: orderMenu.built
                model: [true, false]
                onObjectAdded: (index, object) => orderMenu.insertItem(index, object)
                onObjectRemoved: (index, object) => orderMenu.removeItem(object)
                MenuItem {
                    id: orderItem
                    readonly property bool choice: modelData
                    text: modelData ? Localization.ASCENDING : Localization.DESCENDING
                    contentItem: Row {
                        spacing: 12
                        Text {
                            objectName: "orderCheck"
                            text: "check"
                            font.family: "Material Icons"
                            font.pixelSize: 20
                            color: Layouts.theme.iconTheme.color
                            opacity: orderItem.choice === root.ascending ? 1 : 0
                        }
                        Text {
                            text: modelData ? Localization.ASCENDING : Localization.DESCENDING
                            textFormat: Text.PlainText
                            font: Layouts.theme.textTheme.bodyLarge.font
                            color: Layouts.theme.colorScheme.onSurface
                        }
                    }
                    onTriggered: LibraryChrome.chooseSortAscending(root.tab, orderItem.choice)
                }
            }
        }
    }
}
