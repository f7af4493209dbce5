import QtQuick

// A ListView that scrolls like DefaultFlickable.
ListView {
    boundsBehavior: Flickable.StopAtBounds
    boundsMovement: Flickable.StopAtBounds
    flickDeceleration: 1400
    maximumFlickVelocity: 64000
}
