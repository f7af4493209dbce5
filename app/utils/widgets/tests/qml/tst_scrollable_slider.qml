import QtQuick
import QtTest
import Sonarell.Layouts
import Sonarell.Utils
import UtilsTest

Item {
    id: root
    width: 400
    height: 300

    property var moves: []
    property int ups: 0
    property int downs: 0

    ScrollableSlider {
        id: volume
        width: 300
        min: 0
        max: 100
        value: 50
        onChanged: (v) => root.moves.push(v)
        onScrollUp: root.ups++
        onScrollDown: root.downs++
    }

    ScrollableSlider {
        id: range
        y: 60
        width: 300
        min: 0
        max: 10
        values: [2, 8]
        onChanged: (v) => root.moves.push(v)
    }

    ScrollableSlider {
        id: nothing
        y: 120
    }

    // A slider in a page that scrolls vertically.
    Flickable {
        id: page
        y: 160
        width: 400
        height: 120
        contentHeight: 600
        clip: true
        ScrollableSlider {
            id: inPage
            y: 40
            width: 300
            min: 0
            max: 16
            stepSize: 1
            value: 0
            onChanged: (v) => root.moves.push(v)
        }
    }

    SignalSpy {
        id: changes
        target: volume
        signalName: "changed"
    }

    TestCase {
        name: "ScrollableSlider"
        when: windowShown

        function init() {
            root.moves = []
            root.ups = 0
            root.downs = 0
            volume.value = 50
            volume.interactive = true
            changes.clear()
        }

        function test_wheel_data() {
            return [
                { tag: "one notch up", deltas: [120], ups: 1, downs: 0 },
                { tag: "one notch down", deltas: [-120], ups: 0, downs: 1 },
                { tag: "no vertical delta", deltas: [0], ups: 0, downs: 0 },
                { tag: "eight fifteens", deltas: [15, 15, 15, 15, 15, 15, 15, 15], ups: 1, downs: 0 },
                { tag: "touchpad burst", deltas: Array(30).fill(-12), ups: 0, downs: 3 },
                { tag: "disabled still scrolls", deltas: [120, 120], ups: 2, downs: 0, disabled: true },
            ]
        }

        function test_wheel(data) {
            if (data.disabled)
                volume.interactive = false
            for (const delta of data.deltas)
                mouseWheel(volume, 150, 16, 0, delta)
            compare(root.ups, data.ups)
            compare(root.downs, data.downs)
            compare(changes.count, 0)
        }

        // A value set from outside never comes back as a move.
        function test_settingTheValueIsSilent() {
            volume.value = 80
            volume.value = 10
            compare(volume.slider.value, 10)
            compare(changes.count, 0)
        }

        // Volume boost: 150 of 0..100 shows at the end and is not written back.
        function test_outOfRangeShowsClamped() {
            volume.value = 150
            compare(volume.slider.value, 100)
            compare(volume.value, 150)
            compare(changes.count, 0)
        }

        function test_dragReports() {
            mouseClick(volume, 150 + 6, 16)
            verify(changes.count >= 1)
            verify(Math.abs(root.moves[root.moves.length - 1] - 50) < 3)
        }

        function test_disabledTakesNoDrag() {
            volume.interactive = false
            mouseClick(volume, 290, 16)
            compare(changes.count, 0)
            compare(volume.slider.enabled, false)
        }

        function test_rangeReportsBothEnds() {
            mouseDrag(range, range.slider.second.handle.x + 12, 16, -30, 0)
            verify(root.moves.length >= 1)
            const last = root.moves[root.moves.length - 1]
            compare(last.length, 2)
            compare(last[0], 2)
            verify(last[1] < 8)
        }

        // A slider theme replaces the colours it sets and leaves the rest to
        // the surrounding theme.
        function test_sliderTheme() {
            const primary = Layouts.theme.colorScheme.primary
            compare(volume.activeColor, primary)
            compare(volume.thumbColor, primary)
            compare(volume.overlayColor, Layouts.withOpacity(primary, 0.12))
            const inactive = volume.inactiveColor
            volume.sliderTheme = { activeTrackColor: "#ff0000", thumbColor: "#ff0000", inactiveTrackColor: null,
                                   overlayColor: Qt.rgba(1, 0, 0, 0.2) }
            compare(volume.activeColor, Qt.color("#ff0000"))
            compare(volume.thumbColor, Qt.color("#ff0000"))
            compare(volume.overlayColor, Qt.rgba(1, 0, 0, 0.2))
            compare(volume.inactiveColor, inactive)
            compare(volume.disabledColor, Layouts.withOpacity(Layouts.theme.colorScheme.onSurface, 0.38))
            volume.sliderTheme = null
            compare(volume.activeColor, primary)
        }

        // A drag that starts on the slider and goes up or down scrolls the
        // page and leaves the value; one that goes sideways moves the value
        // and not the page; a tap sets the value under it.
        function test_dragDirection_data() {
            return [
                { tag: "swipe up", dx: 12, dy: -90, scrolls: true, value: 0 },
                { tag: "swipe up, straight", dx: 0, dy: -90, scrolls: true, value: 0 },
                { tag: "sideways", dx: 150, dy: 8, scrolls: false, value: 12 },
                { tag: "tap", dx: 0, dy: 0, scrolls: false, value: 4 },
            ]
        }
        function test_dragDirection(data) {
            inPage.value = 1
            inPage.value = 0
            page.contentY = 0
            compare(inPage.slider.value, 0)
            // x 78 is a quarter of the 288 px track: the value 4.
            // In the test's window: the slider moves with the page.
            const at = inPage.mapToItem(root, 78, 16)
            mousePress(root, at.x, at.y)
            const steps = 10
            for (let i = 1; i <= steps; ++i)
                mouseMove(root, at.x + data.dx * i / steps, at.y + data.dy * i / steps, 16)
            mouseRelease(root, at.x + data.dx, at.y + data.dy)
            if (data.scrolls)
                verify(page.contentY > 20, "the page scrolled: " + page.contentY)
            else
                compare(page.contentY, 0)
            compare(inPage.slider.value, data.value)
            compare(root.moves.length > 0, data.value !== 0)
            if (data.value !== 0)
                compare(root.moves[root.moves.length - 1], data.value)
        }

        function test_emptyTakesNoSpace() {
            compare(nothing.implicitWidth, 0)
            compare(nothing.implicitHeight, 0)
            verify(nothing.empty)
        }
    }
}
