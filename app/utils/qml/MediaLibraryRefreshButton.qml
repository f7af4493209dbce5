import QtQuick
import QtQuick.Controls
import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.Utils

// The round rescan button of the library frame. Absent while a scan runs, and
// from the press on: a second press cannot start a second scan.
RoundButton {
    id: root
    objectName: "refreshButton"

    visible: LibraryChrome.refreshAvailable
    width: visible ? 56 : 0
    height: visible ? 56 : 0
    radius: 16
    text: "refresh"
    font.family: "Material Icons"
    font.pixelSize: 24
    // The style capitalises button texts, which would break the icon's
    // ligature into letters.
    font.capitalization: Font.MixedCase
    hoverEnabled: true
    Accessible.name: Localization.REFRESH
    ToolTip.visible: hovered
    ToolTip.text: Localization.REFRESH
    onClicked: LibraryChrome.refresh()
}
