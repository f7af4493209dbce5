import QtQuick
import QtTest
import Sonarell.Utils
import ChromeTest

Item {
    id: root
    width: 400
    height: 200

    MaterialWaveSlider {
        id: slider
        x: 50
        y: 20
        width: 280
        height: 28
        value: 30000
        max: 60000
        paused: false
    }

    SignalSpy {
        id: changes
        target: slider
        signalName: "changed"
    }

    // A seek bar in a page that scrolls vertically.
    Flickable {
        id: page
        y: 60
        width: 400
        height: 140
        contentHeight: 800
        clip: true
        MaterialWaveSlider {
            id: inPage
            x: 50
            y: 140
            width: 280
            height: 28
            value: 30000
            max: 60000
        }
    }
    SignalSpy {
        id: pageSeeks
        target: inPage
        signalName: "changed"
    }

    // The frames the window makes (counted on this thread, before each is
    // drawn) and the wave's steps.
    QtObject {
        id: frames
        property int count: 0
        function clear() { count = 0 }
    }
    Connections {
        target: root.Window.window
        function onAfterAnimating() { ++frames.count }
    }
    QtObject {
        id: steps
        property var phases: []
        readonly property int count: phases.length
        function clear() { phases = [] }
    }
    Connections {
        target: slider
        function onPhaseChanged() { steps.phases = steps.phases.concat([slider.phase]) }
    }

    TestCase {
        name: "MaterialWaveSlider"
        when: windowShown

        function init() {
            ChromeHost.useTheme(2)
            slider.value = 30000
            slider.max = 60000
            slider.paused = false
            slider.width = 280
            slider.dragging = false
            slider.pointerArea.visible = true
            changes.clear()
        }

        function test_pressMoveReleaseReportsOnce() {
            mousePress(slider, 70, 14)
            verify(slider.dragging)
            // The wave flattens while dragging, the thumb follows.
            compare(slider.running, false)
            mouseMove(slider, 140, 14)
            mouseMove(slider, 210, 14)
            compare(changes.count, 0)
            compare(slider.fraction, 0.75)
            mouseRelease(slider, 210, 14)
            compare(changes.count, 1)
            compare(changes.signalArguments[0][0], 45000)
            verify(!slider.dragging)
            verify(slider.running)
        }

        // A drag that starts on the bar and goes up or down first is the
        // page's: it scrolls and nothing is reported; one that goes
        // sideways first seeks on release, as a tap does.
        function test_dragDirection_data() {
            return [
                { tag: "swipe up", dx: 0, dy: -90, seeks: false },
                { tag: "swipe up, slanted", dx: 20, dy: -90, seeks: false },
                { tag: "swipe down, slanted", dx: -20, dy: 60, seeks: false },
                { tag: "sideways", dx: 70, dy: 8, seeks: true },
                { tag: "tap", dx: 0, dy: 0, seeks: true },
            ]
        }
        function test_dragDirection(data) {
            page.contentY = 100
            pageSeeks.clear()
            // A quarter of the bar: 15000.
            const at = inPage.mapToItem(root, 70, 14)
            mousePress(root, at.x, at.y)
            const steps = 10
            for (let i = 1; i <= steps && (data.dx !== 0 || data.dy !== 0); ++i)
                mouseMove(root, at.x + data.dx * i / steps, at.y + data.dy * i / steps, 16)
            mouseRelease(root, at.x + data.dx, at.y + data.dy, Qt.LeftButton, Qt.NoModifier, 16)
            if (!data.seeks)
                verify(Math.abs(page.contentY - 100) > 20, "the page scrolled: " + page.contentY)
            else
                compare(page.contentY, 100)
            verify(!inPage.dragging)
            compare(pageSeeks.count, data.seeks ? 1 : 0)
            if (data.seeks)
                compare(pageSeeks.signalArguments[0][0], (70 + data.dx) / 280 * 60000)
            compare(inPage.fraction, 0.5)
        }

        function test_releaseBeyondTheEnds_data() {
            return [
                { tag: "left", x: -40, expected: 0 },
                { tag: "right", x: 400, expected: 60000 },
            ]
        }
        function test_releaseBeyondTheEnds(data) {
            mousePress(slider, 10, 14)
            mouseMove(slider, data.x, 14)
            mouseRelease(slider, data.x, 14)
            compare(changes.count, 1)
            compare(changes.signalArguments[0][0], data.expected)
        }

        function test_cancelReportsNothing() {
            mousePress(slider, 70, 14)
            verify(slider.dragging)
            // Another item takes the grab: the drag ends without a seek.
            slider.pointerArea.visible = false
            verify(!slider.pointerArea.pressed)
            verify(!slider.dragging)
            mouseRelease(slider, 70, 14)
            slider.pointerArea.visible = true
            compare(changes.count, 0)
            verify(slider.running)
        }

        function test_unknownLengthOrNoWidthIgnoresInput_data() {
            return [
                { tag: "max 0", max: 0, width: 280 },
                { tag: "width 0", max: 60000, width: 0 },
            ]
        }
        function test_unknownLengthOrNoWidthIgnoresInput(data) {
            slider.max = data.max
            slider.width = data.width
            mousePress(root, slider.x + 1, slider.y + 14)
            mouseRelease(root, slider.x + 1, slider.y + 14)
            mouseClick(slider, 0, 14)
            compare(changes.count, 0)
            verify(!slider.dragging)
            verify(!isNaN(slider.fraction))
        }

        function test_valueZeroHidesTheWaveWhileDragging() {
            slider.value = 0
            mousePress(slider, 140, 14)
            compare(slider.fraction, 0)
            compare(slider.children[0].width, 0)
            mouseRelease(slider, 140, 14)
            compare(changes.count, 1)
        }

        function test_pauseFlattensAndTravelStops() {
            tryCompare(slider, "shownAmplitude", 7 / 3)
            verify(slider.waveShown)
            slider.paused = true
            tryCompare(slider, "shownAmplitude", 0, 1000)
            verify(!slider.waveShown)
            slider.paused = false
            tryCompare(slider, "shownAmplitude", 7 / 3, 1000)
        }

        // The travelling wave moves a whole pixel at a time, a wavelength
        // (28 px) in 2.6 s, and the window draws a frame only when it has
        // moved, whatever rate the display would draw at.
        function test_travelDrawsOnlyWhenTheWaveMoves() {
            tryCompare(slider, "shownAmplitude", 7 / 3)
            verify(slider.waveShown)
            // From a few steps on: the first one catches up with the clock,
            // and the theme set by init() has ended its transitions.
            steps.clear()
            tryVerify(() => steps.count >= 4, 5000)
            frames.clear()
            steps.clear()
            const startPhase = slider.phase
            const started = Date.now()
            tryVerify(() => steps.count >= 6, 5000)
            const elapsed = Date.now() - started
            const frameCount = frames.count
            const stepCount = steps.count
            // A step of one pixel (or of several when the loop was held up),
            // never a fraction of one, and never more than the pace allows.
            let previous = startPhase
            for (let i = 0; i < steps.phases.length; ++i) {
                const moved = (steps.phases[i] - previous + 28) % 28
                verify(moved >= 1 && Number.isInteger(moved), "step " + i + " moved " + moved)
                previous = steps.phases[i]
            }
            verify(stepCount <= elapsed / (2600 / 28) + 1, stepCount + " steps in " + elapsed + " ms")
            verify(frameCount <= stepCount + 2, frameCount + " frames for " + stepCount + " steps")
        }

        function test_thumbAndClip() {
            compare(slider.children[0].width, 140)
            slider.value = 90000
            compare(slider.children[0].width, 280)
        }
    }
}
