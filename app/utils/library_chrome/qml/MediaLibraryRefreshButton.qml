import QtQuick
import QtQuick.Controls
import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.Utils

// The round rescan button of the library frame. Absent while a scan runs, and
// from the press on: a second press cannot start a second scan.
FloatingActionButton {
    id: root
    objectName: "refreshButton"

    visible: LibraryChrome.refreshAvailable
    width: visible ? 56 : 0
    height: visible ? 56 : 0
    radius: 16
    iconName: "refresh"
    tooltip: Localization.REFRESH
    onClicked: LibraryChrome.refresh()
}
