import QtQuick
import QtQuick.Controls
import QtTest

import Sonarell.Ui

// A page growing out of an open container on a navigator of its own: the
// box's corner radius and elevation go from the container's to the page's
// along the run, and back on the way in again.
Item {
    id: scene
    width: 412
    height: 600

    OpenContainer {
        id: container
        x: 20
        y: 40
        width: 120
        height: 160
        z: -1
        closedColor: "#336699"
        openColor: "#ffffff"
        closedRadius: 24
        closedElevation: 1
        openElevation: 9
    }

    Component {
        id: pageComponent
        Rectangle {
            property var page
            color: "#eeeeee"
        }
    }

    RouterStack {
        id: stack
        anchors.fill: parent
        duration: 600
        viewFor: page => pageComponent
        pages: [{ key: "base", sharedAxis: false }]
    }

    TestCase {
        id: test
        name: "OpenContainer"
        when: windowShown

        // radius, elevation and the box's own values at each frame while
        // the transition runs.
        property var samples: []

        Connections {
            target: stack
            function onContainerValueChanged() {
                const box = test.findChild(stack, "containerBox")
                test.samples.push({ value: stack.containerValue, radius: stack.containerRadius,
                               elevation: stack.containerElevation, boxRadius: box ? box.radius : NaN,
                               boxElevation: box ? box.elevation : NaN })
            }
        }

        function strictlyBetween(x, a, b) {
            return x > Math.min(a, b) + 0.01 && x < Math.max(a, b) - 0.01
        }

        // Each sample lies between the ends, runs one way only, and the box
        // draws what the navigator computes.
        function checkRun(opening) {
            verify(samples.length > 0, "no frame of the run was seen")
            let between = false
            for (let i = 0; i < samples.length; ++i) {
                const s = samples[i]
                compare(s.boxRadius, s.radius)
                compare(s.boxElevation, s.elevation)
                verify(s.radius >= -0.001 && s.radius <= 24.001, "radius " + s.radius)
                verify(s.elevation >= 0.999 && s.elevation <= 9.001, "elevation " + s.elevation)
                if (strictlyBetween(s.radius, 24, 0) && strictlyBetween(s.elevation, 1, 9))
                    between = true
                if (i > 0) {
                    const last = samples[i - 1]
                    if (opening) {
                        verify(s.radius <= last.radius + 0.001)
                        verify(s.elevation >= last.elevation - 0.001)
                    } else {
                        verify(s.radius >= last.radius - 0.001)
                        verify(s.elevation <= last.elevation + 0.001)
                    }
                }
            }
            verify(between, "no frame between the container's look and the page's")
        }

        function test_radiusAndElevationAreTweened() {
            samples = []
            stack.pages = [{ key: "base", sharedAxis: false }, { key: "detail", sharedAxis: false, source: container }]
            tryVerify(() => stack.containerRunning)
            tryVerify(() => !stack.containerRunning, 5000)
            checkRun(true)
            // Open: square corners and the page's elevation.
            fuzzyCompare(stack.containerRadius, 0, 0.01)
            fuzzyCompare(stack.containerElevation, 9, 0.01)

            samples = []
            stack.pages = [{ key: "base", sharedAxis: false }]
            tryVerify(() => stack.containerRunning)
            tryVerify(() => !stack.containerRunning, 5000)
            checkRun(false)
            // Closing started from the page's look...
            verify(samples[0].radius < 24 - 0.01)
            verify(samples[0].elevation > 1 + 0.01)
            // ...and ends in the container's.
            fuzzyCompare(stack.containerRadius, 24, 0.01)
            fuzzyCompare(stack.containerElevation, 1, 0.01)
        }
    }
}
