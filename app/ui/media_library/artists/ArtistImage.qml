import QtQuick
import QtQuick.Window
import Sonarell.Layouts
import Sonarell.Utils

// The picture of one artist: the address CoverResolver gives for the artist
// (the cached artist picture, or the default artist picture while there is
// none), decoded asynchronously at decodeWidth physical pixels (0: at full
// size), cropped to fill. A picture found, edited or removed changes the
// address, and the picture is loaded again.
Item {
    id: root

    property string cover
    // Physical pixels; 0 decodes at full size.
    property int decodeWidth: 0
    readonly property alias image: picture
    readonly property int status: picture.status

    Rectangle {
        anchors.fill: parent
        color: Layouts.theme.colorScheme.surfaceVariant
        visible: picture.status !== Image.Ready
    }
    Image {
        id: picture
        objectName: "artistPicture"
        anchors.fill: parent
        asynchronous: true
        source: root.cover
        sourceSize: root.decodeWidth > 0 ? Qt.size(root.decodeWidth, root.decodeWidth) : undefined
        fillMode: Image.PreserveAspectCrop
        smooth: true
    }
}
