import QtQuick
import Sonarell.Layouts

// Smooth scrolling of a Flickable by the mouse wheel: every notch moves the
// target offset and the view glides there with an ease-in-out curve. Touchpad
// scrolling (pixel deltas) follows the fingers at once. With the theme's
// medium duration at 0, animations are off and the wheel jumps.
// Place it inside the Flickable it scrolls.
WheelHandler {
    id: root

    required property Flickable flickable
    // Pixels per wheel notch (an angle of 120).
    property real step: 100
    property int duration: 200
    readonly property bool smooth: {
        const theme = Layouts.theme
        return !theme.hasAnimationDuration || theme.animationDuration.medium !== 0
    }
    readonly property bool animating: glide.running
    // Where the view is heading (its offset when it is not gliding).
    readonly property real destination: glide.running ? glide.to : flickable.contentY

    target: null
    // A view that does not scroll by itself leaves the wheel to its page.
    enabled: flickable.interactive
    acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
    orientation: Qt.Vertical

    function clamp(y) {
        const f = flickable
        const top = f.originY - f.topMargin
        const bottom = Math.max(top, f.originY + f.contentHeight + f.bottomMargin - f.height)
        return Math.min(Math.max(y, top), bottom)
    }

    // Moves the target by a distance: glides there when smooth, else jumps.
    function scrollBy(distance, animated) {
        const to = clamp(destination + distance)
        if (animated && smooth) {
            glide.stop()
            glide.from = flickable.contentY
            glide.to = to
            glide.start()
        } else {
            glide.stop()
            flickable.contentY = to
        }
    }

    onWheel: (event) => {
        if (!flickable.interactive)
            return
        if (event.pixelDelta.y !== 0)
            scrollBy(-event.pixelDelta.y, false)
        else if (event.angleDelta.y !== 0)
            scrollBy(-event.angleDelta.y / 120 * step, true)
        event.accepted = true
    }

    property NumberAnimation glide: NumberAnimation {
        target: root.flickable
        property: "contentY"
        duration: root.duration
        easing.type: Easing.InOutQuad
    }
}
