import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

import Sonarell.Layouts
import Sonarell.NowPlaying

// The control panel on the mobile layout: a modal bottom sheet of elevation
// 8 holding the panel without its title and exclusive audio. A swipe down, a
// tap outside or Escape closes it.
Drawer {
    id: root
    objectName: "nowPlayingControlPanelSheet"

    property var theme: Layouts.theme
    readonly property alias panel: panel

    edge: Qt.BottomEdge
    modal: true
    focus: true
    width: parent ? parent.width : 0
    height: Math.min(panel.implicitHeight + topPadding + bottomPadding, parent ? parent.height * 0.9 : panel.implicitHeight)
    topPadding: 8
    padding: 0
    Material.elevation: 8
    Material.theme: theme.dark ? Material.Dark : Material.Light
    Material.background: theme.bottomSheet.color.a > 0 ? theme.bottomSheet.color
                       : theme.materialStandard === 3 ? theme.colorScheme.surface : theme.cardColor
    // Drawn plain where shader effects are not.
    background: DialogBackground {
        elevation: 8
        color: root.Material.background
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
