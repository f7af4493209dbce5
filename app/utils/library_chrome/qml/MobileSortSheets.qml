pragma Singleton
import QtQuick
import QtQuick.Controls
import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.Utils

// The mobile sort sheet of the library tabs: one at a time, over the whole
// window. It belongs to no tab view, so it stays open while the tab's view
// is built again for the new sort, and its check marks move when the choice
// has been applied and stored (LibraryChrome). A sheet that was closed is
// gone and draws nothing more.
QtObject {
    id: sheets

    // The open sheet, null while none is.
    property Popup sheet: null

    // Opens the sheet of the tab over the window's overlay, one event later
    // (the tap that asked for it does not reach it).
    function open(tab, overlay) {
        if (sheets.sheet)
            return sheets.sheet
        const created = sheetComponent.createObject(overlay, {
            tab: tab, parent: overlay, labelKeys: LibraryChrome.mobileSortLabels(tab, LibraryChrome.sortIndex(tab))
        })
        sheets.sheet = created
        created.closed.connect(() => {
            if (sheets.sheet === created)
                sheets.sheet = null
            created.destroy()
        })
        Qt.callLater(() => { if (sheets.sheet === created) created.open() })
        return created
    }

    property Component sheetComponent: Component {
        Popup {
            id: sheet
            objectName: "mobileSortSheet"
            // The tab whose sort the sheet shows and sets.
            property string tab
            readonly property int sortIndex: LibraryChrome.revision >= 0 ? LibraryChrome.sortIndex(tab) : -1
            // The options as the sheet opened (given by open()): the albums'
            // album-artist order, which the sheet does not offer, is listed
            // (checked) while it is the order in use, and stays until the
            // sheet closes, also once another order was chosen.
            property var labelKeys: []
            readonly property bool ascending: LibraryChrome.revision >= 0 && LibraryChrome.sortAscending(tab)
            x: 0
            y: parent ? parent.height - height : 0
            width: parent ? parent.width : 0
            height: Math.min(column.implicitHeight + WindowInsets.bottom, parent ? parent.height : 0)
            padding: 0
            modal: true
            dim: true
            focus: true
            closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

            background: Rectangle {
                color: Layouts.theme.bottomSheet.color.a > 0 ? Layouts.theme.bottomSheet.color
                     : Layouts.theme.materialStandard === 3 ? Layouts.theme.colorScheme.surface : Layouts.theme.cardColor
                radius: Layouts.theme.materialStandard === 3 ? 28 : 0
                Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: parent.radius; color: parent.color }
            }

            contentItem: Column {
                id: column
                topPadding: Layouts.theme.materialStandard === 3 ? 16 : 8
                Repeater {
                    model: sheet.labelKeys
                    delegate: SortSheetItem {
                        required property int index
                        required property string modelData
                        objectName: "sortItem"
                        width: column.width
                        title: Localization[modelData]
                        marked: index === sheet.sortIndex
                        onTapped: LibraryChrome.chooseSortType(sheet.tab, index)
                    }
                }
                Item {
                    width: column.width
                    height: 16
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width
                        height: 1
                        color: Layouts.theme.dividerColor
                    }
                }
                Repeater {
                    model: [true, false]
                    delegate: SortSheetItem {
                        required property bool modelData
                        objectName: "orderItem"
                        width: column.width
                        title: modelData ? Localization.ASCENDING : Localization.DESCENDING
                        marked: modelData === sheet.ascending
                        onTapped: LibraryChrome.chooseSortAscending(sheet.tab, modelData)
                    }
                }
            }
        }
    }
    component SortSheetItem: ItemDelegate {
        id: item
        property string title
        // The item's value is the current one (a check mark in front).
        property bool marked: false
        signal tapped()
        height: 56
        focusPolicy: Qt.NoFocus
        onClicked: tapped()
        contentItem: Row {
            spacing: 32
            leftPadding: 8
            MaterialIcon {
                objectName: "sortCheck"
                anchors.verticalCenter: parent.verticalCenter
                name: "check"
                size: 24
                color: Layouts.theme.colorScheme.primary
                opacity: item.marked ? 1 : 0
                Behavior on opacity {
                    enabled: Layouts.theme.hasAnimationDuration && Layouts.theme.animationDuration.fast > 0
                    NumberAnimation {
                        duration: Layouts.theme.hasAnimationDuration ? Layouts.theme.animationDuration.fast : 0
                        easing.type: Easing.InOutQuad
                    }
                }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: item.title
                textFormat: Text.PlainText
                font: Layouts.theme.textTheme.bodyLarge.font
                color: Layouts.theme.colorScheme.onSurface
            }
        }
    }
}
