import QtQuick

import Sonarell.Layouts
import Sonarell.MediaPlayer
import Sonarell.NowPlaying
import Sonarell.Utils

// The now-playing bar under the library's routed content. On the desktop
// layout it is the desktop bar, one strip of the bar's height. On the mobile
// layout it covers the whole frame, since it grows into a full-window view:
// the frame gives it its full height, and only the strip's height
// (`dockHeight`, none while the queue is empty) is kept free under the pages.
Item {
    id: root
    objectName: "nowPlayingBar"

    readonly property bool mobile: Rendering.isMobile
    // The height the frame keeps free for the bar under its pages.
    readonly property real dockHeight: mobile ? (MediaPlayer.playables.count > 0 ? implicitHeight : 0) : height
    readonly property var mobileBar: mobileLoader.item ? mobileLoader.item.bar : null

    implicitHeight: NowPlaying.barHeight(Layouts.theme)

    Loader {
        anchors.fill: parent
        active: Rendering.isDesktop
        sourceComponent: DesktopNowPlayingBar {}
    }
    Loader {
        id: mobileLoader
        anchors.fill: parent
        active: root.mobile
        sourceComponent: MobileNowPlayingBar {}
    }
}
