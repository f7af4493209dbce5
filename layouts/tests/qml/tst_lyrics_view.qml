import QtQuick
import QtTest
import Sonarell.Layouts

Item {
    id: top
    width: 960
    height: 540

    function lines(count) {
        const result = []
        for (let i = 0; i < count; ++i)
            result.push("Line number " + i)
        return result
    }

    Component {
        id: viewComponent
        LyricsView {
            width: 960
            height: 540
            duration: 0
            focusedFont.pixelSize: 40
            unfocusedFont.pixelSize: 20
        }
    }

    TestCase {
        name: "LyricsView"
        when: windowShown

        function makeView(properties) {
            const view = createTemporaryObject(viewComponent, top, properties)
            verify(view)
            tryVerify(() => view.layout.ready && view.repeater.count === view.lyrics.length)
            // The first layout places the column at once.
            compare(view.flickable.contentY, view.layout.targetOffset)
            tryVerify(() => view.flickable.settled)
            // The column has placed its lines (a positioner moves its items
            // when the window next polishes, not when their sizes change).
            waitForItemPolished(view.repeater.parent)
            return view
        }

        // With 30 lines and line 15 current: 15 is sharp and opaque, its
        // neighbours blurred (sigma 1.6 × scale) at opacity 0.2, lines more
        // than 10 away are empty boxes of their unfocused height.
        // New, longer lyrics with a current line past the end of the lines
        // laid out so far: the view waits for their layout (no crash), then
        // follows that line; making the view loops over no binding.
        function test_longerLinesBeforeTheirLayout() {
            failOnWarning(/Binding loop/)
            const view = makeView({ lyrics: lines(5), index: 2 })
            view.lyrics = lines(30)
            view.index = 20
            tryVerify(() => view.layout.ready && view.layout.texts.length === 30)
            tryCompare(view.flickable, "contentY", view.layout.targetOffset)
            verify(view.layout.targetOffset > view.layout.heightBefore(19))
        }

        function test_emphasis() {
            const view = makeView({ lyrics: lines(30), index: 15 })
            compare(view.layout.scale, 0.5)
            const current = view.repeater.itemAt(15)
            compare(current.t, 1)
            compare(current.opacity, 1)
            compare(current.sigma, 0)
            compare(current.text, "Line number 15")
            for (const i of [14, 16]) {
                const line = view.repeater.itemAt(i)
                compare(line.t, 0)
                fuzzyCompare(line.opacity, 0.2, 1e-9)
                fuzzyCompare(line.sigma, 1.6 * 0.5, 1e-9)
            }
            fuzzyCompare(view.repeater.itemAt(5).sigma, 10 * 1.6 * 0.5, 1e-9)
            for (let i = 0; i < 30; ++i) {
                const line = view.repeater.itemAt(i)
                const far = i < 5 || i > 25
                compare(line.far, far, "line " + i)
                if (far) {
                    compare(line.text, "", "line " + i)
                    fuzzyCompare(line.height, view.layout.unfocusedHeights[i] + 24 * 0.5, 1e-9)
                } else {
                    compare(line.text, "Line number " + i)
                }
            }
            // The current line is larger than its unfocused neighbours.
            verify(current.height > view.repeater.itemAt(14).height)
            // The column stands at the current line.
            let sum = 0
            for (let i = 0; i < 15; ++i)
                sum += view.layout.unfocusedHeights[i] + 12
            fuzzyCompare(view.flickable.contentY, 65536 + sum, 1e-6)
            fuzzyCompare(view.layout.targetOffset, 65536 + sum, 1e-6)
        }

        function test_moveWithoutDuration() {
            const view = makeView({ lyrics: lines(30), index: 15 })
            view.index = 20
            compare(view.repeater.itemAt(15).t, 0)
            compare(view.repeater.itemAt(20).t, 1)
            compare(view.repeater.itemAt(9).far, true)
            compare(view.repeater.itemAt(10).far, false)
            compare(view.repeater.itemAt(10).text, "Line number 10")
            fuzzyCompare(view.flickable.contentY, view.layout.targetOffset, 1e-6)
        }

        // Over a duration the emphasis cross-fades and the column glides.
        function test_animatedMove() {
            const view = makeView({ lyrics: lines(12), index: 0, duration: 400 })
            const start = view.flickable.contentY
            view.index = 3
            const line = view.repeater.itemAt(3)
            tryVerify(() => line.t > 0.05 && line.t < 0.95, 1000, "emphasis midway")
            verify(view.flickable.contentY > start, "contentY " + view.flickable.contentY + " start " + start)
            verify(view.flickable.contentY < view.layout.targetOffset, "contentY " + view.flickable.contentY + " target " + view.layout.targetOffset)
            tryCompare(line, "t", 1, 2000)
            tryCompare(view.repeater.itemAt(0), "t", 0, 2000)
            tryVerify(() => Math.abs(view.flickable.contentY - view.layout.targetOffset) < 1e-6, 2000)
        }

        function test_emptyTopCentre() {
            const view = createTemporaryObject(viewComponent, top, { lyrics: [] })
            tryVerify(() => view.layout.ready)
            compare(view.repeater.count, 0)
            compare(view.flickable.contentY, 65536)
        }

        function test_userCannotScroll() {
            const view = makeView({ lyrics: lines(30), index: 3 })
            compare(view.flickable.interactive, false)
            const before = view.flickable.contentY
            mouseWheel(view, 100, 100, 0, -480)
            mouseDrag(view, 100, 300, 0, -200)
            compare(view.flickable.contentY, before)
        }

        function test_plainText() {
            const view = makeView({ lyrics: ["<b>bold</b> &amp; <img src='http://x'>"], index: 0 })
            compare(view.repeater.itemAt(0).text, "<b>bold</b> &amp; <img src='http://x'>")
        }

        // Long lyrics: only the lines near the current one are made, and the
        // current line stands where the whole column would put it, also
        // after a long jump.
        function test_longLyricsMakeOnlyNearLines() {
            const view = createTemporaryObject(viewComponent, top, { lyrics: lines(5000), index: 2500 })
            verify(view)
            tryVerify(() => view.layout.ready && view.layout.texts.length === 5000, 20000)
            for (const index of [2500, 4999, 7, 1234]) {
                view.index = index
                verify(view.repeater.count <= 3 * view.windowStep, "lines made: " + view.repeater.count)
                const current = view.repeater.itemAt(index - view.windowFirst)
                verify(current, "line " + index)
                compare(current.text, "Line number " + index)
                compare(current.t, 1)
                let sum = 0
                for (let i = 0; i < index; ++i)
                    sum += view.layout.unfocusedHeights[i] + 12
                fuzzyCompare(view.layout.targetOffset, 65536 + sum, 1e-6)
                // (The column places its lines before the next frame.)
                tryVerify(() => Math.abs(current.y - view.layout.targetOffset) < 1e-3, 5000,
                          current.y + " " + view.layout.targetOffset + " before " + view.layout.heightBefore(view.windowFirst) + " first " + view.windowFirst)
                fuzzyCompare(view.flickable.contentY, view.layout.targetOffset, 1e-6)
            }
        }

        // Controls over the top of the view: no line is drawn above the
        // clear band, lines fade out as they near it, and the current line
        // stands below it and the fade, also when the anchor would put it
        // higher (the top-centre anchor without padding; the centre anchor
        // with a line taller than half the view).
        function test_keepsTopClear_data() {
            const words = []
            for (let i = 0; i < 40; ++i)
                words.push("word" + i)
            const tall = lines(30)
            tall[15] = words.join(" ")
            return [
                { tag: "top centre", lyrics: lines(30), width: 960, alignment: LyricsLayout.TopCenter },
                { tag: "centre, a tall line", lyrics: tall, width: 300, alignment: LyricsLayout.Center },
            ]
        }
        function test_keepsTopClear(data) {
            const view = makeView({ lyrics: data.lyrics, index: 14, width: data.width, referenceWidth: data.width,
                                    referenceHeight: 540, alignment: data.alignment })
            view.clearTop = 60
            view.topFade = 30
            view.index = 15
            const top = (item) => item.y - view.flickable.contentY
            tryVerify(() => Math.abs(view.flickable.contentY - view.shownOffset) < 1e-6)
            waitForItemPolished(view.repeater.parent)
            const current = view.repeater.itemAt(15)
            compare(current.opacity, 1)
            verify(top(current) >= 90 - 1e-6, "current line at " + top(current))
            for (let i = 0; i < view.repeater.count; ++i) {
                const line = view.repeater.itemAt(i)
                if (line.opacity > 0)
                    verify(top(line) >= 60 - 1e-6, "line " + i + " at " + top(line) + " opacity " + line.opacity)
                if (top(line) < 60)
                    compare(line.opacity, 0, "line " + i)
            }
            // Lines above the current one run into the band and fade there.
            verify(top(view.repeater.itemAt(0)) < 60)
            // Without a band the column stands at the anchor again.
            view.clearTop = 0
            view.topFade = 0
            fuzzyCompare(view.flickable.contentY, view.layout.targetOffset, 1e-6)
        }

        // A view without a size lays nothing out, and shows it once sized.
        function test_zeroSize() {
            const view = createTemporaryObject(viewComponent, top, { lyrics: lines(3), width: 0, height: 0 })
            wait(50)
            compare(view.layout.ready, false)
            compare(view.repeater.count, 0)
            view.width = 480
            view.height = 270
            tryVerify(() => view.layout.ready)
            compare(view.layout.scale, 0.25)
            compare(view.repeater.count, 3)
        }
    }
}
