import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

import Sonarell.Layouts
import Sonarell.NowPlaying
import Sonarell.Ui

// The control panel on the desktop: a card of elevation 8, 300 wide, at the
// bottom right of the window, 16 from its right edge and 16 above the
// now-playing bar (16 above the window's bottom on the now-playing screen,
// which has no bar). It slides up into place over the theme's medium
// duration; a click outside it (a transparent barrier) or Escape closes it.
Popup {
    id: root
    objectName: "nowPlayingControlPanelDialog"

    property var theme: Layouts.theme
    property real windowWidth: parent ? parent.width : 1024
    property real windowHeight: parent ? parent.height : 600
    // The space kept below the card.
    property real belowCard: 16
    readonly property int medium: Layouts.theme.hasAnimationDuration ? Layouts.theme.animationDuration.medium : 0
    readonly property real restingY: windowHeight - height - belowCard
    readonly property alias panel: panel

    modal: true
    dim: false
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    width: 300
    height: Math.min(panel.implicitHeight, windowHeight - 16 - belowCard)
    x: windowWidth - width - 16
    y: restingY
    // The slide in leaves y where it ended: it follows the card's height
    // again from then on.
    onOpened: y = Qt.binding(() => restingY)
    Material.theme: theme.dark ? Material.Dark : Material.Light

    enter: Transition {
        NumberAnimation {
            property: "y"
            from: root.windowHeight
            to: root.restingY
            duration: root.medium
            easing.type: Easing.InOutQuad
        }
    }
    exit: Transition {
        NumberAnimation {
            property: "y"
            to: root.windowHeight
            duration: root.medium
            easing.type: Easing.InOutQuad
        }
    }

    background: Item {
        ElevationGlow {
            anchors.fill: surface
            elevation: 8
            radius: surface.radius
            shadowColor: root.theme.card.shadowColor.a > 0 ? root.theme.card.shadowColor : "black"
        }
        Rectangle {
            id: surface
            anchors.fill: parent
            radius: root.theme.card.radius
            color: root.theme.card.color.a > 0 ? root.theme.card.color : root.theme.colorScheme.surface
        }
    }

    contentItem: DefaultFlickable {
        // Positions set from code may pass the ends; drags and flings stop there.
        boundsMovement: Flickable.FollowBoundsBehavior
        clip: true
        contentWidth: width
        contentHeight: panel.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentHeight > height

        NowPlayingControlPanelContent {
            id: panel
            width: root.width
            theme: root.theme
        }
    }
}
