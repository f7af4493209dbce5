import QtQuick
import Sonarell.Layouts
import Sonarell.Utils

// The sort control on a card that slides in at the top right of the library
// frame while the albums, artists or genres grid is scrolled down. Placed by
// the frame as a direct child of its stack.
Item {
    id: root

    property string location
    // The tab's content is scrolled away from its top.
    property bool shown: false

    readonly property string tab: location.split("?")[0].split("/").pop()
    readonly property bool applies: ["albums", "artists", "genres"].indexOf(tab) >= 0
    readonly property int duration: Layouts.theme.hasAnimationDuration ? Layouts.theme.animationDuration.fast : 0
    readonly property real restingY: Rendering.margin + Rendering.captionHeight + 64 + (shown ? 0 : -72)
    readonly property alias card: card

    // Parked out of view when hidden: no longer drawn or clickable once the
    // move there has ended.
    visible: applies && (shown || move.running)
    width: applies ? card.implicitWidth : 0
    height: applies ? card.implicitHeight : 0
    anchors.right: parent ? parent.right : undefined
    anchors.rightMargin: Rendering.margin
    y: restingY
    z: 1

    Behavior on y {
        enabled: root.duration > 0
        NumberAnimation { id: move; duration: root.duration; easing.type: Easing.InOutQuad }
    }

    Card {
        id: card
        objectName: "floatingSortCard"
        anchors.fill: parent
        elevation: 4
        implicitWidth: button.implicitWidth
        implicitHeight: button.implicitHeight
        DesktopMediaLibrarySortButton {
            id: button
            location: root.location
            floating: true
        }
    }
}
