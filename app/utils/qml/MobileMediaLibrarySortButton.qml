import QtQuick
import QtQuick.Controls
import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.Utils

// The mobile tab's sort control: an arrow for the direction and the sort
// option's name. Tapping it opens a bottom sheet of the tab's sort options
// and the two directions; a choice is applied to the library and then stored
// (LibraryChrome), and the check marks of the open sheet move when that is
// done. The sheet stays open until the user closes it; each opening makes a
// new sheet, and a sheet closed before its choice was applied is gone and
// draws nothing.
AbstractButton {
    id: root
    objectName: "mobileSortButton"

    // The tab's path segment.
    property string tab
    readonly property var labelKeys: LibraryChrome.mobileSortLabels(tab)
    readonly property int sortIndex: LibraryChrome.revision >= 0 ? LibraryChrome.sortIndex(tab) : -1
    readonly property bool ascending: LibraryChrome.revision >= 0 && LibraryChrome.sortAscending(tab)
    readonly property string sortLabel: sortIndex >= 0 && sortIndex < labelKeys.length ? Localization[labelKeys[sortIndex]] : ""
    readonly property bool m2: Layouts.theme.materialStandard !== 3
    // The open sheet, null while none is.
    property Popup sheet: null

    function openSheet() {
        if (sheet)
            return sheet
        sheet = sheetComponent.createObject(root)
        sheet.closed.connect(() => {
            const closing = sheet
            sheet = null
            closing.destroy()
        })
        // One event later, so the tap that opened it does not reach it.
        Qt.callLater(() => { if (sheet) sheet.open() })
        return sheet
    }

    implicitHeight: 40
    implicitWidth: row.implicitWidth + 16
    focusPolicy: Qt.NoFocus
    hoverEnabled: true
    Accessible.name: sortLabel
    onClicked: openSheet()

    background: Rectangle {
        radius: root.m2 ? 4 : 20
        color: root.pressed ? Layouts.withOpacity(Layouts.theme.colorScheme.primary, 0.16)
             : root.hovered ? Layouts.withOpacity(Layouts.theme.colorScheme.primary, 0.08) : "transparent"
    }
    contentItem: Item {
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 10
            MaterialIcon {
                objectName: "sortArrow"
                anchors.verticalCenter: parent.verticalCenter
                name: root.ascending ? "arrow_upward" : "arrow_downward"
                size: 18
                color: Layouts.theme.colorScheme.primary
            }
            Text {
                objectName: "sortLabel"
                anchors.verticalCenter: parent.verticalCenter
                text: root.m2 ? Localization.uppercase(root.sortLabel) : root.sortLabel
                textFormat: Text.PlainText
                font: Layouts.theme.textTheme.labelLarge.font
                color: Layouts.theme.colorScheme.primary
            }
        }
    }

    Component {
        id: sheetComponent
        Popup {
            id: sheet
            objectName: "mobileSortSheet"
            readonly property real windowHeight: parent && parent.Window.window ? parent.Window.window.height : 0
            parent: Overlay.overlay
            x: 0
            y: windowHeight - height
            width: parent ? parent.width : 0
            height: Math.min(column.implicitHeight + WindowInsets.bottom, windowHeight)
            padding: 0
            modal: true
            dim: true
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
                    model: root.labelKeys
                    delegate: SortSheetItem {
                        required property int index
                        required property string modelData
                        objectName: "sortItem"
                        width: column.width
                        title: Localization[modelData]
                        checked: index === root.sortIndex
                        onTapped: LibraryChrome.chooseSortType(root.tab, index)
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
                        checked: modelData === root.ascending
                        onTapped: LibraryChrome.chooseSortAscending(root.tab, modelData)
                    }
                }
            }
        }
    }

    component SortSheetItem: ItemDelegate {
        id: item
        property string title
        property bool checked: false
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
                opacity: item.checked ? 1 : 0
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
