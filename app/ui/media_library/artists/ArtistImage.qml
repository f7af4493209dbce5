import QtQuick
import QtQuick.Window
import Sonarell.Layouts
import Sonarell.Utils

// The picture of one artist: the address CoverResolver gives for the artist
// (the cached artist picture, or the default artist picture while there is
// none), decoded asynchronously at decodeWidth physical pixels (0: at the
// item's own size), cropped to fill; nothing is asked before the size is
// known, so that no picture is ever decoded at full size. A picture found, edited or removed changes the
// address, and the picture is loaded again.
Item {
    id: root

    property string cover
    // Physical pixels; 0: the item's own size.
    property int decodeWidth: 0
    readonly property int decodeSide: decodeWidth > 0 ? decodeWidth
                                                      : Math.ceil(Math.max(width, height) * (Screen.devicePixelRatio || 1))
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
        source: root.decodeSide > 0 ? root.cover : ""
        sourceSize: Qt.size(root.decodeSide, root.decodeSide)
        fillMode: Image.PreserveAspectCrop
        smooth: true
    }
}
