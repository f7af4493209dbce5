import QtQuick

import Sonarell.Layouts
import Sonarell.Utils

// The now-playing bar of the mobile layout, over the whole window: the
// Material 3 bar under Material 3, the Material 2 bar under Material 2. A
// change of the design generation builds the bar afresh.
Item {
    id: root
    objectName: "mobileNowPlayingBar"

    readonly property var bar: loader.item

    Loader {
        id: loader
        anchors.fill: parent
        sourceComponent: Rendering.isMaterial3 ? m3 : Rendering.isMaterial2 ? m2 : null
    }
    Component { id: m2; M2MobileNowPlayingBar {} }
    Component { id: m3; M3MobileNowPlayingBar {} }
}
