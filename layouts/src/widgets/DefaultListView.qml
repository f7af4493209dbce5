import QtQuick
import Sonarell.Ui

// A ListView that scrolls like DefaultFlickable.
ListView {
    boundsBehavior: Flickable.StopAtBounds
    boundsMovement: Flickable.StopAtBounds
    flickDeceleration: ScrollPhysics.deceleration
    maximumFlickVelocity: ScrollPhysics.maximumFlingVelocity
}
