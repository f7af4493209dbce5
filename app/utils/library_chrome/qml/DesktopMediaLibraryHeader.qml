import QtQuick
import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.Utils

// The first row of a library tab on the desktop: play all, shuffle, and the
// tab's sort control at the right end. Nothing on any other tab.
Item {
    id: root

    // The library location the header belongs to; its last segment names the tab.
    property string location

    readonly property string tab: location.split("?")[0].split("/").pop()
    readonly property bool shown: ["albums", "tracks", "artists", "genres", "folders"].indexOf(tab) >= 0
    readonly property alias playAllButton: playAll
    readonly property alias shuffleButton: shuffle
    readonly property alias sortButton: sort

    visible: shown
    implicitHeight: shown ? 60 : 0
    implicitWidth: shown ? 16 + playAll.implicitWidth + 4 + shuffle.implicitWidth + sort.implicitWidth + Rendering.margin : 0

    LibraryInkButton {
        id: playAll
        objectName: "playAllButton"
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        iconName: "play_arrow"
        label: Localization.PLAY_ALL
        // An empty library has nothing to play.
        enabled: LibraryChrome.canPlayAll
        opacity: enabled ? 1 : 0.38
        onClicked: LibraryChrome.playAll(false)
    }
    LibraryInkButton {
        id: shuffle
        objectName: "shuffleButton"
        x: playAll.x + playAll.width + 4
        anchors.verticalCenter: parent.verticalCenter
        iconName: "shuffle"
        label: Localization.SHUFFLE
        enabled: LibraryChrome.canPlayAll
        opacity: enabled ? 1 : 0.38
        onClicked: LibraryChrome.playAll(true)
    }
    DesktopMediaLibrarySortButton {
        id: sort
        anchors.right: parent.right
        anchors.rightMargin: Rendering.margin
        anchors.verticalCenter: parent.verticalCenter
        location: root.location
        floating: false
    }
}
