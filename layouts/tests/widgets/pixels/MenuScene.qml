import QtQuick
import Sonarell.Layouts

// A row with a tappable text and an open item menu, for pictures.
Rectangle {
    id: root
    width: 640
    height: 400
    color: Layouts.theme.scaffoldBackgroundColor

    property alias text: tappable
    property var menu: null

    TappableText {
        id: tappable
        x: 16
        y: 16
        width: 400
        height: 32
        separator: ", "
        segments: [
            { text: "Aurora", link: { artist: "Aurora" } },
            { text: "<b>Plain</b>" },
            { text: "Ólafur Arnalds", link: { artist: "Ólafur Arnalds" } }
        ]
    }

    function openMenu() {
        menu = PopupMenus.showMenuItems(root, [
            { value: 1, text: "Play", icon: "play_arrow" },
            { value: 2, text: "Add to queue", icon: "queue_music" },
            { value: 3, text: "Add to playlist", icon: "playlist_add" }
        ], { left: 560, top: 300, right: 640, bottom: 400 }, null)
    }
}
