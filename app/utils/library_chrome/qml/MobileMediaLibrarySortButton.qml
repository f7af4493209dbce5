import QtQuick
import QtQuick.Controls
import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.Utils

// The mobile tab's sort control: an arrow for the direction and the sort
// option's name. Tapping it opens a bottom sheet of the tab's sort options
// and the two directions (MobileSortSheets); a choice is applied to the
// library and then stored (LibraryChrome), and the check marks of the open
// sheet move when that is done. The sheet stays open until the user closes
// it.
AbstractButton {
    id: root
    objectName: "mobileSortButton"

    // The tab's path segment.
    property string tab
    readonly property int sortIndex: LibraryChrome.revision >= 0 ? LibraryChrome.sortIndex(tab) : -1
    // The options of the sheet, with the tab's own order even when the sheet
    // does not offer it (the albums' album-artist order chosen on the
    // desktop): the title always names the order in use.
    readonly property var labelKeys: LibraryChrome.mobileSortLabels(tab, sortIndex)
    readonly property bool ascending: LibraryChrome.revision >= 0 && LibraryChrome.sortAscending(tab)
    readonly property string sortLabel: sortIndex >= 0 && sortIndex < labelKeys.length ? Localization[labelKeys[sortIndex]] : ""
    readonly property bool m2: Layouts.theme.materialStandard !== 3
    // The open sheet, null while none is.
    readonly property Popup sheet: MobileSortSheets.sheet

    function openSheet() {
        return MobileSortSheets.open(root.tab, Overlay.overlay)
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
}
