import QtQuick
import Sonarell.Layouts

// A plain colour surface; a new colour spreads from the centre as a growing
// circle over the theme's slow duration. A colour change during a ripple
// puts that colour underneath at once and starts a new ripple of it.
Item {
    id: root

    required property color color

    readonly property int duration: Layouts.theme.hasAnimationDuration ? Layouts.theme.animationDuration.slow : 0
    readonly property alias backgroundColor: background.color
    readonly property bool rippling: ripple.visible
    // The colour shown before the latest change, to tell a change apart.
    property color previous: color

    clip: true

    Rectangle {
        id: background
        objectName: "rippleBackground"
        anchors.fill: parent
        Component.onCompleted: color = root.color
    }

    Rectangle {
        id: ripple
        objectName: "ripple"
        width: 2
        height: 2
        radius: 1
        anchors.centerIn: parent
        visible: false
        scale: 1
    }

    NumberAnimation {
        id: grow
        target: ripple
        property: "scale"
        from: 1
        easing.type: Easing.InOutQuad
        onFinished: {
            background.color = ripple.color
            ripple.visible = false
        }
    }

    onColorChanged: {
        if (Qt.colorEqual(color, previous))
            return
        previous = color
        if (grow.running) {
            grow.stop()
            background.color = color
        }
        ripple.color = color
        if (duration <= 0 || width <= 0 || height <= 0) {
            background.color = color
            ripple.visible = false
            return
        }
        ripple.scale = 1
        ripple.visible = true
        grow.to = Math.max(width, height)
        grow.duration = duration
        grow.start()
    }
}
