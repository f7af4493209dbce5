import QtQuick

// A dark disc behind an app-bar icon that is drawn white over the hero
// picture: the icon stands out from any picture, a white one too (white on
// the disc over white is about 4:1). It fades with the white colour.
Rectangle {
    id: scrim
    objectName: "heroIconScrim"

    property bool shown: false
    property int duration: 0

    anchors.centerIn: parent
    z: -2
    width: 40
    height: 40
    radius: 20
    color: Qt.rgba(0, 0, 0, 0.5)
    opacity: shown ? 1 : 0
    visible: opacity > 0
    Behavior on opacity {
        enabled: scrim.duration > 0
        NumberAnimation { duration: scrim.duration }
    }
}
