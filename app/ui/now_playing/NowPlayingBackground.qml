import QtQuick

import Sonarell.Layouts
import Sonarell.MediaPlayer
import Sonarell.NowPlaying
import Sonarell.State
import Sonarell.Utils

// The animated background of the now-playing screens: a gradient between
// four dark colours of the cover's palette (black without a palette), each
// darkened until the lyrics' dimmed lines read at 4.5:1 on it, that drifts
// slowly. A new set of colours cross-fades over the theme's slow
// duration: the old gradient stays fully opaque beneath while the new one
// fades in. The gradient is computed on the processor at a quarter of the
// size, once a step of its drift, and scaled up: a step draws one frame.
// Under the software scene graph a still blend of the four colours stands
// for it. It moves only while something plays and it is shown in a window
// that is not minimised: paused, covered, minimised or scrolled out of view
// it stands still and draws nothing new.
Item {
    id: root
    objectName: "nowPlayingBackground"

    property var palette: NowPlayingColorPaletteNotifier.palette
    readonly property var colors: NowPlaying.backgroundColors(palette ? palette : [])
    // Whether the gradient drifts: not under the software scene graph, where
    // every step would repaint the whole window on the processor.
    readonly property bool drifts: GraphicsInfo.api !== GraphicsInfo.Software
                                   && GraphicsInfo.api !== GraphicsInfo.Unknown
    readonly property int slow: Layouts.theme.hasAnimationDuration ? Layouts.theme.animationDuration.slow : 0
    // How fast the gradient moves.
    property real speed: 2
    property real frequency: 5
    // The warp's amplitude, in pixels.
    property real amplitude: 30
    // The gradient is computed at 1 / detailDivisor of the width and height.
    property int detailDivisor: 4
    // Seconds of motion times the speed, wrapped after a long while. The
    // drift is slow and needs no frame rate of its own: it moves with the
    // steps of StepClock (the seek wave's), so that the gradient and the
    // wave move in the same frames.
    property real time: 0
    // The clock's step and the gradient's time when it last started to move.
    property double stepThen: 0
    property real timeThen: 0
    readonly property real period: 1200 * speed * 0.25
    property bool holdsClock: false
    readonly property bool windowShown: Window.window !== null && Window.window.visible
                                        && Window.visibility !== Window.Minimized
                                        && Window.visibility !== Window.Hidden
    // Whether something plays (the gradient stands still while paused).
    property bool playing: MediaPlayer.playing
    readonly property bool animating: drifts && playing && visible && windowShown && width > 0 && height > 0
    readonly property alias over: over
    readonly property alias under: under

    function sameColors(a, b) {
        if (!a || !b || a.length !== b.length)
            return false
        for (let i = 0; i < a.length; ++i) {
            if (!Qt.colorEqual(a[i], b[i]))
                return false
        }
        return true
    }

    onColorsChanged: {
        if (sameColors(colors, over.colors))
            return
        fade.stop()
        under.colors = over.colors
        over.colors = colors
        if (slow > 0) {
            over.opacity = 0
            fade.duration = slow
            fade.start()
        } else {
            over.opacity = 1
        }
    }

    function step() {
        if (!animating)
            return
        const steps = StepClock.step - stepThen
        // A clock set back: carry on from here.
        if (steps < 0) {
            startMoving()
            return
        }
        time = (timeThen + steps * StepClock.stepMs / 1000 * speed * 0.25) % period
    }
    function startMoving() {
        stepThen = StepClock.step
        timeThen = time
    }
    function holdClock(on) {
        if (on === holdsClock)
            return
        holdsClock = on
        if (on)
            StepClock.hold()
        else
            StepClock.release()
    }
    onAnimatingChanged: {
        holdClock(animating)
        if (animating)
            startMoving()
    }
    Component.onDestruction: holdClock(false)
    Connections {
        target: StepClock
        enabled: root.animating
        function onStepChanged() { root.step() }
    }

    NumberAnimation {
        id: fade
        target: over
        property: "opacity"
        to: 1
        easing.type: Easing.InOutQuad
    }

    component GradientLayer: Item {
        id: layer
        property var colors: []
        readonly property color color0: colors.length > 0 ? colors[0] : "black"
        readonly property color color1: colors.length > 1 ? colors[1] : "black"
        readonly property color color2: colors.length > 2 ? colors[2] : "black"
        readonly property color color3: colors.length > 3 ? colors[3] : "black"

        MeshGradient {
            objectName: "meshGradient"
            anchors.fill: parent
            visible: root.drifts
            time: root.time
            frequency: root.frequency
            amplitude: root.amplitude / Math.max(1, Math.min(layer.width, layer.height))
            colors: [layer.color0, layer.color1, layer.color2, layer.color3]
            detailDivisor: root.detailDivisor
        }
        // Made only where it stands in: hidden, it would still paint a
        // picture of the whole window when the screen first shows.
        Loader {
            anchors.fill: parent
            active: !root.drifts
            sourceComponent: MeshGradientFallback {
                objectName: "meshGradientFallback"
                colors: [layer.color0, layer.color1, layer.color2, layer.color3]
            }
        }
    }

    GradientLayer {
        id: under
        objectName: "underGradient"
        anchors.fill: parent
        visible: fade.running
    }
    GradientLayer {
        id: over
        objectName: "overGradient"
        anchors.fill: parent
    }

    Component.onCompleted: {
        under.colors = colors
        over.colors = colors
        holdClock(animating)
        if (animating)
            startMoving()
    }
}
