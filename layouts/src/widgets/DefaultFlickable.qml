import QtQuick
import Sonarell.Layouts

// The application's scrolling: a quick fling that stops hard at the ends of
// the content instead of bouncing.
Flickable {
    boundsBehavior: Flickable.StopAtBounds
    boundsMovement: Flickable.StopAtBounds
    flickDeceleration: ScrollPhysics.deceleration
    maximumFlickVelocity: ScrollPhysics.maximumFlingVelocity

    FlickPhysics {}
}
