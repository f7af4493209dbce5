import QtQuick

import Sonarell.Layouts
import Sonarell.NowPlaying
import Sonarell.Utils

// The strip under the library's routed content: the desktop bar on the
// desktop layout. The mobile bars are not built yet: the mobile layout shows
// an empty strip of the bar's height.
Item {
    id: root
    objectName: "nowPlayingBar"

    implicitHeight: NowPlaying.barHeight(Layouts.theme)

    Loader {
        anchors.fill: parent
        active: Rendering.isDesktop
        sourceComponent: DesktopNowPlayingBar {}
    }
}
