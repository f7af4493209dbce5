import QtQuick

import Sonarell.State

// The mobile now-playing bar of the Material 3 design: theme colours only, a
// cover that flies from the strip into a carousel's lead place and rounds
// its corners, and the Material 3 controls. It registers in the Material 3
// slot of NowPlayingMobileNotifier once it is shown.
MobileNowPlayingBarBase {
    id: root
    objectName: "m3MobileNowPlayingBar"
    material3: true
    Component.onCompleted: NowPlayingMobileNotifier.m3NowPlayingBar = root
}
