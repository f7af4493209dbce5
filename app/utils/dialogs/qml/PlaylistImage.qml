import QtQuick
import QtQuick.Window
import Sonarell.Layouts

// The collage of a playlist's newest covers: three or more entries show the
// first cover on the left half and the second and third stacked on the
// right; two show two halves; one fills the square; none shows a music note
// in the theme's primary colour. `covers` holds the cover addresses of the
// newest entries, newest first. The small collage of a row has no gaps and
// decodes its covers 64 pixels wide.
Item {
    id: root
    objectName: "playlistImage"

    property var covers: []
    property bool small: true

    readonly property int pictures: covers ? Math.min(covers.length, 3) : 0
    readonly property real gap: small ? 0 : 8
    readonly property int decodeWidth: small ? 64 : 0

    component Cover: Image {
        property int entry: 0
        objectName: "playlistCover"
        asynchronous: true
        cache: true
        fillMode: Image.PreserveAspectCrop
        clip: true
        readonly property int decode: root.decodeWidth > 0 ? root.decodeWidth
                                                           : Math.ceil(width * (Screen.devicePixelRatio || 1))
        sourceSize.width: decode
        // Nothing is asked before the size is known (it would decode at
        // full size).
        source: decode > 0 && root.covers && entry < root.covers.length ? root.covers[entry] : ""
    }

    // One cover.
    Cover {
        visible: root.pictures === 1
        anchors.fill: parent
        entry: 0
    }

    // Two or three: the first on the left half.
    Cover {
        visible: root.pictures >= 2
        x: 0
        y: 0
        width: (root.width - root.gap) / 2
        height: root.height
        entry: 0
    }
    // Two: the second on the right half.
    Cover {
        visible: root.pictures === 2
        x: (root.width + root.gap) / 2
        y: 0
        width: (root.width - root.gap) / 2
        height: root.height
        entry: 1
    }
    // Three: the second and the third stacked on the right.
    Cover {
        visible: root.pictures === 3
        x: (root.width + root.gap) / 2
        y: 0
        width: (root.width - root.gap) / 2
        height: (root.height - root.gap) / 2
        entry: 1
    }
    Cover {
        visible: root.pictures === 3
        x: (root.width + root.gap) / 2
        y: (root.height + root.gap) / 2
        width: (root.width - root.gap) / 2
        height: (root.height - root.gap) / 2
        entry: 2
    }

    // No entries: the music note, 3/4 of the height, centred.
    Text {
        objectName: "playlistNote"
        visible: root.pictures === 0
        anchors.centerIn: parent
        text: "music_note"
        textFormat: Text.PlainText
        font.family: "Material Icons"
        font.pixelSize: Math.max(1, root.height * 3 / 4)
        color: Layouts.theme.colorScheme.primary
    }
}
