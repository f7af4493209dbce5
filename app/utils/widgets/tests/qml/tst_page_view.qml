import QtQuick
import QtTest
import Sonarell.Utils
import UtilsTest

Item {
    id: root
    width: 400
    height: 300

    StatefulPageViewBuilder {
        id: pages
        width: 200
        height: 100
        itemCount: 12
        itemBuilder: Component {
            Rectangle { color: index % 2 ? "red" : "blue" }
        }
    }

    Component {
        id: pageViewComponent
        StatefulPageViewBuilder {
            y: 200
            itemCount: 12
            itemBuilder: Component {
                Rectangle { color: index % 2 ? "red" : "blue" }
            }
        }
    }

    StatefulAnimatedIcon {
        id: playing
        y: 120
        active: true
        duration: 200
    }

    property var ran: []
    // Frames the window drew.
    property int frames: 0
    Connections {
        target: root.Window.window
        function onFrameSwapped() { ++root.frames }
    }

    Debouncer {
        id: debouncer
        delay: 100
    }

    MusicAnimation {
        id: bars
        y: 160
        width: 40
        height: 200
    }

    TestCase {
        name: "PagesAndAnimations"
        when: windowShown

        function init() {
            TestHost.useTheme(0, 2, 300)
            pages.index = 0
            tryCompare(pages, "animating", false)
            pages.positionViewAtIndex(0, 0)
        }

        function test_distance_data() {
            return [
                { tag: "1", to: 1, animates: true },
                { tag: "5", to: 5, animates: true },
                { tag: "6", to: 6, animates: false },
                { tag: "11", to: 11, animates: false },
            ]
        }

        function test_distance(data) {
            pages.index = data.to
            compare(pages.animating, data.animates)
            if (!data.animates)
                compare(pages.contentX, pages.originX + data.to * pages.width)
            tryCompare(pages, "contentX", pages.originX + data.to * pages.width)
        }

        // The queue grows or shrinks under the shown page (a track played
        // next, one added, a row removed before it, another queue at the same
        // index): the view stays on the page of the index.
        function test_lengthChangeKeepsThePage_data() {
            return [
                { tag: "grown", count: 13, index: 4 },
                { tag: "shrunk", count: 8, index: 4 },
                { tag: "row before removed", count: 11, index: 3 },
                { tag: "index past the end", count: 3, index: 2 },
            ]
        }

        function test_lengthChangeKeepsThePage(data) {
            for (const indexFirst of [false, true]) {
                pages.itemCount = 12
                pages.index = 4
                tryCompare(pages, "animating", false)
                compare(pages.contentX, pages.originX + 4 * pages.width)
                if (indexFirst) {
                    pages.index = data.index
                    tryCompare(pages, "animating", false)
                }
                pages.itemCount = data.count
                pages.index = data.index
                tryCompare(pages, "animating", false)
                compare(pages.contentX, pages.originX + data.index * pages.width, "index first: " + indexFirst)
                const shown = pages.itemAt(pages.contentX + pages.width / 2, pages.height / 2)
                verify(shown !== null)
                compare(shown.index, data.index)
            }
            pages.itemCount = 12
        }

        // Made on a far page and sized after it is made (as a page being
        // pushed is), the view has nothing left to move once placed: the
        // window draws the placement and then nothing.
        function test_placedViewDrawsNothingMore() {
            // The bars move all the time: hidden, they stand still.
            bars.visible = false
            tryCompare(playing, "running", false)
            const made = createTemporaryObject(pageViewComponent, root, { index: 11 })
            made.width = 200
            made.height = 100
            tryVerify(() => made.contentX === made.originX + 11 * made.width)
            waitForRendering(made)
            root.frames = 0
            // Many frames' time.
            wait(500)
            bars.visible = true
            verify(root.frames <= 1, root.frames + " frames")
        }

        function test_zeroDuration() {
            TestHost.useTheme(0, 2, 0)
            pages.index = 2
            compare(pages.animating, false)
            compare(pages.contentX, pages.originX + 2 * pages.width)
        }

        function test_iconStartsAtItsEndState() {
            compare(playing.progress, 1)
            playing.active = false
            verify(playing.running)
            tryCompare(playing, "progress", 0)
        }

        // Toggling twice quickly turns back from where the animation stands.
        function test_iconTurnsBackMidway() {
            playing.duration = 800
            playing.active = true
            tryCompare(playing, "progress", 1)
            playing.active = false
            tryVerify(() => playing.progress < 0.9 && playing.progress > 0.1)
            playing.active = true
            const turnedAt = playing.progress
            verify(playing.running)
            verify(turnedAt > 0.05 && turnedAt < 1)
            tryCompare(playing, "progress", 1)
            playing.duration = 200
        }

        // Three runs within the delay: only the third runs.
        function test_debouncer() {
            root.ran = []
            debouncer.run(() => root.ran.push("first"))
            debouncer.run(() => root.ran.push("second"))
            debouncer.run(() => root.ran.push("third"))
            verify(debouncer.pending)
            tryCompare(debouncer, "pending", false)
            compare(root.ran, ["third"])
            debouncer.run(() => root.ran.push("disposed"))
            debouncer.dispose()
            wait(150)
            compare(root.ran, ["third"])
        }

        // Each bar starts at its own random point of the cycle, never pinned
        // at the top by the bar's height.
        function test_barsStartApart() {
            const seeds = []
            for (const bar of bars.bars) {
                verify(bar.seed >= 0 && bar.seed < 1)
                compare(bar.initialValue, bar.seed)
                seeds.push(bar.seed)
            }
            verify(seeds[0] !== seeds[1] || seeds[1] !== seeds[2])
        }

        // Hidden, or not shown by its owner (a row scrolled out of its list),
        // the bars stand still where they are; shown again, they move on.
        function test_barsStandStillUnseen_data() {
            return [
                { tag: "hidden", property: "visible" },
                { tag: "not shown", property: "shown" },
            ]
        }
        function test_barsStandStillUnseen(data) {
            const values = () => bars.bars.map(bar => bar.value)
            let before = values()
            tryVerify(() => values().some((value, i) => value !== before[i]))
            bars[data.property] = false
            before = values()
            // Several periods of the animation's timer.
            wait(200)
            compare(values(), before)
            bars[data.property] = true
            tryVerify(() => values().some((value, i) => value !== before[i]))
        }
    }
}
