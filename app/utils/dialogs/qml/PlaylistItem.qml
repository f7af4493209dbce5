import QtQuick
import Qt5Compat.GraphicalEffects
import Sonarell.Layouts
import Sonarell.Utils

// The row of one playlist: its round collage, its title and its track count
// (empty until the count has been read). A tap opens the playlist (once the
// count is known); a right click, or a long press on mobile, opens the
// playlist's menu. `tapAction`, when set, replaces the default tap and the
// long press.
ListItem {
    id: row
    objectName: "playlistItem"

    property var covers: []
    property bool loaded: false
    property var tapAction: null

    signal openRequested()
    // position: {left, top, right, bottom} in window coordinates, or null.
    signal menuRequested(var position)

    leading: Component {
        Item {
            objectName: "playlistIcon"
            implicitWidth: 56
            implicitHeight: 56
            PlaylistImage {
                id: image
                anchors.fill: parent
                covers: row.covers
                small: true
                layer.enabled: true
                layer.effect: OpacityMask {
                    maskSource: Rectangle {
                        width: image.width
                        height: image.height
                        radius: width / 2
                    }
                }
            }
        }
    }

    onClicked: {
        // A click of the secondary button opens the menu only.
        if (menuListener.secondaryButtonDown)
            return
        if (typeof row.tapAction === "function")
            row.tapAction()
        else if (row.loaded)
            row.openRequested()
    }
    onPressAndHold: if (typeof row.tapAction !== "function") row.menuRequested(null)

    ContextMenuListener {
        id: menuListener
        onSecondaryPressed: position => row.menuRequested(position)
    }
}
