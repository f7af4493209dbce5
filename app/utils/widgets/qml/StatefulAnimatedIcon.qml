import QtQuick

// A two-state icon (play and pause) that animates between its glyphs when
// `active` changes: `progress` runs to 1 when it becomes true and back to 0
// when false, from wherever it stands, over `duration` with `curve`. First
// shown, it is at its end state without animating.
Item {
    id: root

    property bool active: false
    // Material icon names of the two states.
    property string startIcon: "play_arrow"
    property string endIcon: "pause"
    property real size: 24
    property color color: "black"
    property int curve: Easing.InOutQuad
    property int duration: 200

    property real progress: 0
    readonly property bool running: animation.running

    implicitWidth: size
    implicitHeight: size

    NumberAnimation {
        id: animation
        target: root
        property: "progress"
        duration: root.duration
        easing.type: root.curve
    }

    onActiveChanged: {
        if (!completed)
            return
        animation.stop()
        animation.to = active ? 1 : 0
        animation.duration = root.duration * Math.abs(animation.to - progress)
        animation.start()
    }

    property bool completed: false
    Component.onCompleted: {
        progress = active ? 1 : 0
        completed = true
    }

    Text {
        anchors.centerIn: parent
        text: root.startIcon
        textFormat: Text.PlainText
        font.family: "Material Icons"
        font.pixelSize: root.size
        color: root.color
        opacity: 1 - root.progress
        rotation: root.progress * 90
    }

    Text {
        anchors.centerIn: parent
        text: root.endIcon
        textFormat: Text.PlainText
        font.family: "Material Icons"
        font.pixelSize: root.size
        color: root.color
        opacity: root.progress
        rotation: (root.progress - 1) * 90
    }
}
