import QtQuick
import Sonarell.Layouts

// A ListView that scrolls like DefaultFlickable.
ListView {
    boundsBehavior: Flickable.StopAtBounds
    boundsMovement: Flickable.StopAtBounds
    flickDeceleration: ScrollPhysics.deceleration
    maximumFlickVelocity: ScrollPhysics.maximumFlingVelocity

    FlickPhysics {}
}
