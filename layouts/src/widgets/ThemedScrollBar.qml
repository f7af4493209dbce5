import QtQuick
import QtQuick.Controls
import Sonarell.Layouts

// A scroll bar as the theme sets it: always shown while there is something to
// scroll, 8 thick with square ends, a thumb of at least 96 pixels, darker
// while hovered or dragged, over a faint track.
ScrollBar {
    id: root

    readonly property var settings: Layouts.theme.scrollbar
    readonly property real trackLength: orientation === Qt.Vertical ? height : width

    policy: settings.thumbAlwaysVisible ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
    minimumSize: trackLength > 0 ? Math.min(1, settings.minThumbLength / trackLength) : 0
    padding: settings.crossAxisMargin
    hoverEnabled: true
    interactive: true
    visible: size < 1

    implicitWidth: orientation === Qt.Vertical ? settings.thickness : 100
    implicitHeight: orientation === Qt.Vertical ? 100 : settings.thickness

    contentItem: Rectangle {
        objectName: "scrollThumb"
        implicitWidth: root.settings.thickness
        implicitHeight: root.settings.thickness
        radius: root.settings.radius
        color: root.pressed || root.hovered || root.activeFocus ? root.settings.thumbActiveColor : root.settings.thumbColor
    }
    background: Rectangle {
        objectName: "scrollTrack"
        color: root.settings.trackColor
    }
}
