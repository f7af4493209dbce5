import QtQuick

import Sonarell.Layouts
import Sonarell.Ui
import Sonarell.Utils

// The route "/now-playing": the desktop now-playing screen on the desktop
// layout. The mobile layouts show the now-playing view inside their bars and
// never open this route; there, and on the tablet layout, it reports the
// unbuilt layout and shows an empty page that Escape leaves.
Item {
    id: root
    objectName: "nowPlayingScreen"

    property var page: null
    readonly property string title: page ? page.title : ""
    readonly property int variant: Layouts.theme.layoutVariant
    readonly property alias screen: loader.item

    focus: true
    Keys.onEscapePressed: (event) => { event.accepted = event.modifiers === Qt.NoModifier && Router.pop() }

    onVariantChanged: if (variant !== 0) Layouts.reportUnbuiltVariant("NowPlayingScreen", variant)
    Component.onCompleted: if (variant !== 0) Layouts.reportUnbuiltVariant("NowPlayingScreen", variant)

    Loader {
        id: loader
        anchors.fill: parent
        focus: true
        active: root.variant === 0
        sourceComponent: DesktopNowPlayingScreen { page: root.page }
    }
}
