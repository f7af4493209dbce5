import QtQuick
import QtQuick.Controls
import Sonarell.Layouts

// The playback controls' round button: a Material icon with a splash radius
// of 20 and a tooltip.
Item {
    id: root

    property string icon
    property real iconSize: 24
    property color color: "black"
    property string tooltip
    // Under the pointer, as the pointer's own moves and the moves of the
    // scene under it tell. (A mouse area's containsMouse also turns on when
    // the button is shown where the pointer is, even under a page that
    // covers it, and then stays on while the button moves away.)
    readonly property alias hovered: hover.hovered

    signal clicked()

    implicitWidth: 40
    implicitHeight: 40
    opacity: enabled ? 1 : 0.38

    Rectangle {
        anchors.centerIn: parent
        width: 40
        height: 40
        radius: 20
        color: root.color
        opacity: tap.pressed ? 0.2 : hover.hovered ? 0.08 : 0
    }

    Text {
        objectName: "icon"
        anchors.centerIn: parent
        text: root.icon
        color: root.color
        font.family: "Material Icons"
        font.pixelSize: root.iconSize
        textFormat: Text.PlainText
    }

    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
    MouseArea {
        id: tap
        anchors.fill: parent
        onClicked: root.clicked()
    }

    // The shared tooltip: gone once the pointer leaves or the button is
    // pressed.
    readonly property alias pressed: tap.pressed
    readonly property ToolTip toolTipItem: toolTipHolder.toolTip
    HoverToolTip {
        id: toolTipHolder
        button: root
        text: root.tooltip
    }
}
