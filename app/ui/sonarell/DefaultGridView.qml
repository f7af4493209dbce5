import QtQuick

// A GridView that scrolls like DefaultFlickable.
GridView {
    boundsBehavior: Flickable.StopAtBounds
    boundsMovement: Flickable.StopAtBounds
    flickDeceleration: 1400
    maximumFlickVelocity: 64000
}
