import QtQuick

import Sonarell.State

// The mobile now-playing bar of the Material 2 design: a page view of covers
// under a white app bar, the cover's colours rippling over the grown view
// (with the setting on), and the Material 2 controls. It registers in the
// Material 2 slot of NowPlayingMobileNotifier once it is shown.
MobileNowPlayingBarBase {
    id: root
    objectName: "m2MobileNowPlayingBar"
    material3: false
    Component.onCompleted: NowPlayingMobileNotifier.m2NowPlayingBar = root
}
