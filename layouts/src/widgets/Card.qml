import QtQuick
import Sonarell.Layouts

// A card as the theme sets it: its colour, corner radius (4 under Material 2)
// and elevation shadow. Children go on the card, clipped to nothing: keep them
// inside the corners.
Item {
    id: root

    default property alias content: surface.data
    // A number; unset takes the theme's card elevation.
    property var elevation: undefined
    // A colour; unset takes the theme's card colour.
    property var color: undefined

    readonly property var settings: Layouts.theme.card
    readonly property real effectiveElevation: elevation !== undefined && elevation !== null ? elevation : settings.elevation

    implicitWidth: surface.childrenRect.width
    implicitHeight: surface.childrenRect.height

    ElevationGlow {
        objectName: "cardShadow"
        anchors.fill: surface
        elevation: root.effectiveElevation
        radius: root.settings.radius
        shadowColor: root.settings.shadowColor.a > 0 ? root.settings.shadowColor : "black"
    }

    Rectangle {
        id: surface
        objectName: "cardSurface"
        anchors.fill: parent
        radius: root.settings.radius
        color: root.color !== undefined && root.color !== null ? root.color : root.settings.color
    }
}
