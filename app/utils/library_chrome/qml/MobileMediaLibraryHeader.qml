import QtQuick
import Sonarell.Layouts
import Sonarell.Utils

// The first row of a library tab on mobile, 56 high: the count of the tab's
// items (or the caller's own count view) at the left and the sort control at
// the right. Redrawn whenever the library changes.
Item {
    id: root
    objectName: "mobileLibraryHeader"

    // The library location the header belongs to; its last segment names the tab.
    property string location
    // A view that replaces the count text (the folders tab's listing counts).
    property Component count: null

    readonly property string tab: location.split("?")[0].split("/").pop()
    readonly property string countText: LibraryChrome.revision >= 0 ? LibraryChrome.countText(tab) : ""
    readonly property alias sortButton: sort

    implicitHeight: 56

    Loader {
        id: countView
        objectName: "mobileCount"
        x: Rendering.margin + 8
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(0, sort.x - x - 8)
        sourceComponent: root.count !== null ? root.count : countLabel
    }
    Component {
        id: countLabel
        Text {
            objectName: "mobileCountText"
            text: root.countText
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: Layouts.theme.textTheme.bodyMedium.font
            color: Layouts.theme.textTheme.bodyMedium.color
        }
    }
    MobileMediaLibrarySortButton {
        id: sort
        visible: LibraryChrome.mobileSortLabels(root.tab).length > 0
        anchors.right: parent.right
        anchors.rightMargin: Rendering.margin
        anchors.verticalCenter: parent.verticalCenter
        tab: root.tab
    }
}
