import QtQuick

import Sonarell.Layouts
import Sonarell.Ui
import Sonarell.Utils

// The route "/now-playing-lyrics": the full-screen lyrics of the mobile
// layout. The desktop shows its lyrics on the now-playing screen and never
// opens this route; there, and on the tablet layout, it reports the unbuilt
// layout and shows an empty page that Escape leaves.
Item {
    id: root
    objectName: "nowPlayingLyricsScreen"

    property var page: null
    readonly property string title: page ? page.title : ""
    readonly property int variant: Layouts.theme.layoutVariant
    readonly property alias screen: loader.item

    focus: true
    Keys.onEscapePressed: (event) => { event.accepted = event.modifiers === Qt.NoModifier && Router.pop() }

    onVariantChanged: if (variant !== 2) Layouts.reportUnbuiltVariant("NowPlayingLyricsScreen", variant)
    Component.onCompleted: if (variant !== 2) Layouts.reportUnbuiltVariant("NowPlayingLyricsScreen", variant)

    Loader {
        id: loader
        anchors.fill: parent
        focus: true
        active: root.variant === 2
        sourceComponent: MobileNowPlayingLyricsScreen {}
    }
}
