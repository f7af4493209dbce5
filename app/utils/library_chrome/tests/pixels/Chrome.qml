import QtQuick
import QtQuick.Controls
import Sonarell.Layouts
import Sonarell.Utils

Rectangle {
    id: root
    width: 760
    height: 420
    color: Layouts.theme.scaffoldBackgroundColor

    DesktopMediaLibraryHeader {
        objectName: "header"
        width: root.width
        location: "/media-library/albums"
    }
    Item {
        y: 60
        width: root.width
        height: 130
        DesktopMediaLibraryFloatingSortButton {
            objectName: "floating"
            location: "/media-library/albums"
            shown: true
        }
    }
    MaterialWaveSlider {
        objectName: "playingWave"
        x: 24; y: 220; width: 340; height: 28
        value: 40000; max: 60000; paused: false
    }
    MaterialWaveSlider {
        objectName: "pausedWave"
        x: 24; y: 270; width: 340; height: 28
        value: 40000; max: 60000; paused: true
    }
    RippleSurface {
        objectName: "ripple"
        x: 400; y: 210; width: 320; height: 180
        color: "#1565C0"
    }
    MediaLibraryRefreshButton { x: 24; y: 330 }
    PlayFileOrURLButton { x: 100; y: 340 }
    EditTagsButton { x: 150; y: 340 }
}
