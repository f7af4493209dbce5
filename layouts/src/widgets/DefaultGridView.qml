import QtQuick
import Sonarell.Layouts

// A GridView that scrolls like DefaultFlickable.
GridView {
    boundsBehavior: Flickable.StopAtBounds
    boundsMovement: Flickable.StopAtBounds
    flickDeceleration: ScrollPhysics.deceleration
    maximumFlickVelocity: ScrollPhysics.maximumFlingVelocity

    FlickPhysics {}
}
