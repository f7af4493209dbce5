import QtQuick
import QtTest

import NowPlayingTest
import Sonarell.Layouts
import Sonarell.MediaPlayer
import Sonarell.NowPlaying
import Sonarell.State
import Sonarell.Utils

// The mobile now-playing bar in a phone-sized window on the real
// coordinator: the mini player's drags, the queue panel's hand-over with its
// list, the first-open jump, the back steps, and the faults of the design
// text (a stuck scrolling flag after a row drag, an unclamped jump, equal
// limits, heights set once, drops beside the mix row, likes outside the
// library).
Item {
    id: window
    width: 412
    height: 915

    Component {
        id: barComponent
        Item {
            property alias host: host
            anchors.fill: parent
            Item {
                id: host
                width: parent.width
                height: parent.height
                anchors.bottom: parent.bottom
                MobileNowPlayingBar {
                    anchors.fill: parent
                }
            }
        }
    }

    // Stands in for the library shell: records the navigation bar's
    // visibility the bar asks for.
    Component {
        id: shellComponent
        QtObject {
            property var fractions: []
            function mobileSetBottomNavigationBarVisibility(fraction) {
                fractions = fractions.concat([fraction])
            }
        }
    }

    Component {
        id: panelComponent
        Item {
            anchors.fill: parent
            SlidingUpPanel {
                anchors.fill: parent
                minHeight: 300
                maxHeight: 300
                panelContent: Component {
                    Item {
                        property var panel
                        property alias list: list
                        ListView { id: list; anchors.fill: parent; model: 50; delegate: Item { width: 10; height: 73 } }
                    }
                }
            }
        }
    }

    TestCase {
        id: test
        name: "MobileNowPlayingBar"
        when: windowShown

        property var frame: null

        function cleanup() {
            TestHost.recordDialogs(false)
            NowPlaying.nowPlayingAudioFormat = false
            NowPlayingMobileNotifier.mediaLibraryShellRoute = null
            if (frame)
                frame.destroy()
            frame = null
            TestHost.useTheme(0, 2)
        }

        function makeBar(standard) {
            TestHost.useTheme(2, standard)
            frame = barComponent.createObject(window)
            const dispatcher = findChild(frame, "mobileNowPlayingBar")
            verify(dispatcher)
            tryVerify(() => dispatcher.bar !== null)
            const bar = dispatcher.bar
            compare(bar.material3, standard === 3)
            return bar
        }

        function grown(bar) {
            bar.maximizeNowPlayingBar()
            tryCompare(bar, "percentage", 1)
            tryVerify(() => bar.panel.item !== null)
            return bar.panel.item
        }

        // A drag in the window from (x, y) by dy in steps of `step` pixels,
        // each `delay` ms after the last (the events' time stamps make the
        // speed); released unless hold.
        function drag(x, y, dy, step, delay, hold) {
            mousePress(window, x, y)
            const steps = Math.max(1, Math.round(Math.abs(dy) / step))
            for (let i = 1; i <= steps; ++i)
                mouseMove(window, x, y + dy * i / steps, delay)
            if (!hold)
                mouseRelease(window, x, y + dy, Qt.LeftButton, Qt.NoModifier, delay)
        }

        function test_emptyQueueShowsNoBar() {
            TestHost.clear()
            const bar = makeBar(2)
            verify(!bar.visible)
            TestHost.open("AB", false, false)
            tryVerify(() => bar.visible)
            compare(bar.miniPlayer.shownHeight, 64)
        }

        // Position ticks that move the Material 2 seek slider's thumb less
        // than a pixel leave its value, and the screen, as they were; a
        // move of a pixel or more shows.
        function test_m2SeekMovesByWholePixels() {
            TestHost.open("D", false, false)
            const bar = makeBar(2)
            grown(bar)
            tryVerify(() => MediaPlayer.duration > 3000, 20000)
            const controls = findChild(frame, "m2MobileControls")
            verify(controls)
            // The drawn slider inside the seek bar.
            const slider = controls.seekSlider.slider
            verify(slider)
            const pixel = MediaPlayer.duration / controls.seekSlider.width
            verify(pixel > 1)
            // One go, so that no tick of the player comes between.
            controls.position = 100 * pixel
            const value = slider.value
            let changes = 0
            const onChange = () => ++changes
            slider.valueChanged.connect(onChange)
            for (let i = 1; i <= 10; ++i)
                controls.position = (100 + i / 25) * pixel
            slider.valueChanged.disconnect(onChange)
            compare(changes, 0)
            compare(slider.value, value)
            controls.position = 102 * pixel
            verify(slider.value > value)
        }

        function test_growAndShrink_data() {
            return [{ tag: "Material 2", standard: 2 }, { tag: "Material 3", standard: 3 }]
        }
        function test_growAndShrink(data) {
            TestHost.open("ABC", false, false)
            const shell = createTemporaryObject(shellComponent, test)
            NowPlayingMobileNotifier.mediaLibraryShellRoute = shell
            const bar = makeBar(data.standard)
            compare(data.standard === 3 ? NowPlayingMobileNotifier.m3NowPlayingBar : NowPlayingMobileNotifier.m2NowPlayingBar, bar)
            compare(bar.percentage, 0)
            verify(bar.progressLine.visible)
            compare(bar.progressLine.height, 2)
            // A swipe up grows the bar.
            drag(200, 915 - 40, -300, 30, 10)
            tryCompare(bar, "percentage", 1)
            verify(NowPlayingMobileNotifier.maximized)
            tryVerify(() => bar.panel.item !== null)
            compare(bar.movingCover.opacity, 0)
            tryVerify(() => shell.fractions[shell.fractions.length - 1] === 0)
            // A slow drag (many pointer moves) down by 10 % goes back up; a
            // longer one shrinks it.
            drag(200, 300, 85, 2, 20)
            tryCompare(bar, "percentage", 1)
            drag(200, 300, 300, 30, 10)
            tryCompare(bar, "percentage", 0)
            verify(!NowPlayingMobileNotifier.maximized)
            tryVerify(() => shell.fractions[shell.fractions.length - 1] === 1)
            // A tap grows it; a tap on the grown view leaves it grown.
            mouseClick(window, 150, 915 - 32)
            tryCompare(bar, "percentage", 1)
            mouseClick(window, 200, 500)
            wait(350)
            compare(bar.percentage, 1)
        }

        function test_slowShortDragSnapsBack() {
            TestHost.open("AB", false, false)
            const bar = makeBar(2)
            drag(200, 915 - 40, -85, 2, 20)
            tryCompare(bar, "percentage", 0)
        }

        // A drag's speed is the number of its pointer moves: the fewer, the
        // quicker, and the less of the way it must carry the sheet (0.01 of
        // it for 2 to 11 moves, 0.08 for 12 to 24, 0.2 for 25 or more),
        // however long the moves take.
        function test_releaseCountsTheMoves_data() {
            return [
                { tag: "up from the strip, 5 moves, to 5 %", grown: false, dy: -43, moves: 5, percentage: 1 },
                { tag: "up from the strip, 40 moves, to 15 %", grown: false, dy: -128, moves: 40, percentage: 0 },
                { tag: "up from the strip, 40 moves, to 25 %", grown: false, dy: -213, moves: 40, percentage: 1 },
                { tag: "down from the top, 15 moves, to 90 %", grown: true, dy: 85, moves: 15, percentage: 0 },
                { tag: "down from the top, 40 moves, to 85 %", grown: true, dy: 128, moves: 40, percentage: 1 },
                { tag: "down from the top, 3 moves, to 98 %", grown: true, dy: 17, moves: 3, percentage: 0 },
            ]
        }
        function test_releaseCountsTheMoves(data) {
            TestHost.open("AB", false, false)
            const bar = makeBar(2)
            if (data.grown)
                grown(bar)
            const y = data.grown ? 300 : 915 - 40
            // Slow moves (50 ms apart): only their number counts.
            const step = Math.abs(data.dy) / data.moves
            drag(200, y, data.dy, step, 50, true)
            verify(bar.percentage > 0 && bar.percentage < 1, String(bar.percentage))
            mouseRelease(window, 200, y + data.dy, Qt.LeftButton, Qt.NoModifier, 300)
            tryCompare(bar, "percentage", data.percentage)
            wait(350)
            compare(bar.percentage, data.percentage)
        }

        // A drag past the maximum keeps the sheet there and follows the
        // pointer back at once.
        function test_dragPastTheLimitIsClamped() {
            TestHost.open("AB", false, false)
            const bar = makeBar(2)
            grown(bar)
            drag(200, 400, -300, 10, 20, true)
            compare(bar.percentage, 1)
            // 85 px back down from the farthest point: the sheet follows.
            mouseMove(window, 200, 100 + 85, 20)
            verify(bar.percentage < 0.95)
            mouseRelease(window, 200, 100 + 85, Qt.LeftButton, Qt.NoModifier, 300)
            tryCompare(bar, "percentage", 1)
        }

        // At rest at the maximum, the sheet follows the window.
        function test_resizeKeepsTheSheetGrown() {
            TestHost.open("AB", false, false)
            const bar = makeBar(2)
            frame.host.height = 700
            grown(bar)
            compare(bar.miniPlayer.shownHeight, 700)
            frame.host.height = 915
            tryCompare(bar.miniPlayer, "shownHeight", 915)
            compare(bar.percentage, 1)
            frame.host.height = 600
            tryCompare(bar.miniPlayer, "shownHeight", 600)
            compare(bar.percentage, 1)
            // At rest collapsed, it stays at the strip's height.
            bar.minimizeNowPlayingBar()
            tryCompare(bar, "percentage", 0)
            frame.host.height = 915
            compare(bar.miniPlayer.shownHeight, 64)
        }

        function test_handOverBetweenPanelAndList() {
            TestHost.openMany(200, 0)
            const bar = makeBar(2)
            const panel = grown(bar)
            panel.open()
            tryVerify(() => panel.position === 1)
            verify(panel.scrollingEnabled)
            const list = panel.list
            list.contentY = list.originY
            // An upward drag scrolls the list; the panel stays open.
            drag(200, 700, -200, 10, 16)
            tryVerify(() => list.contentY > list.originY)
            compare(panel.position, 1)
            list.cancelFlick()
            list.contentY = list.originY
            // At the top, a downward drag moves the panel. The row under the
            // pointer travels down with the panel: held there past the long
            // press time, the pointer still drags the panel and picks up no
            // row (it did, on a busy machine where the drag itself took that
            // long, and the panel stopped following the pointer).
            drag(200, 400, 150, 10, 40, true)
            verify(panel.position < 1)
            verify(!panel.scrollingEnabled)
            wait(Qt.styleHints.mousePressAndHoldInterval)
            verify(panel.handOverAllowed)
            verify(!panel.scrollingEnabled)
            const held = panel.position
            mouseMove(window, 200, 600, 40)
            verify(panel.position < held)
            mouseRelease(window, 200, 600, Qt.LeftButton, Qt.NoModifier, 200)
            tryVerify(() => panel.position === 0 || panel.position === 1)
        }

        // After a row was dragged in the collapsed view, a drag of the card
        // moves the panel again.
        function test_rowDragLeavesThePanelMovable() {
            TestHost.openMany(20, 0)
            const bar = makeBar(2)
            const panel = grown(bar)
            compare(panel.position, 0)
            const collapsed = panel.collapsedView.item
            tryVerify(() => collapsed.list.itemAtIndex(1) !== null && collapsed.list.itemAtIndex(1).item !== null)
            const row = collapsed.list.itemAtIndex(1).item
            const centre = row.mapToItem(window, row.width / 2, row.height / 2)
            mousePress(window, centre.x, centre.y)
            tryVerify(() => row.dragging, 5000)
            verify(panel.scrollingEnabled)
            compare(panel.handOverAllowed, false)
            mouseMove(window, centre.x, centre.y + 40, 30)
            mouseMove(window, centre.x, centre.y + 80, 30)
            mouseRelease(window, centre.x, centre.y + 80, Qt.LeftButton, Qt.NoModifier, 30)
            tryCompare(panel, "handOverAllowed", true)
            compare(panel.scrollingEnabled, false)
            // The handle of the collapsed list, dragged up slowly.
            const handle = collapsed.handle
            const top = handle.mapToItem(window, handle.width / 2, handle.height / 2)
            drag(top.x, top.y, -100, 5, 40, true)
            verify(panel.position > 0)
            mouseRelease(window, top.x, top.y - 100, Qt.LeftButton, Qt.NoModifier, 200)
        }

        function test_firstOpenJump_data() {
            return [
                { tag: "index 150", index: 150, rows: 151 },
                { tag: "index 199: the list's end", index: 199, rows: -1 },
            ]
        }
        function test_firstOpenJump(data) {
            TestHost.openMany(200, data.index)
            const bar = makeBar(2)
            const panel = grown(bar)
            panel.open()
            tryVerify(() => panel.position === 1)
            const list = panel.list
            const end = list.contentHeight - list.height
            const expected = data.rows < 0 ? end : data.rows * 73
            tryVerify(() => Math.abs(list.contentY - list.originY - expected) < 1)
            verify(list.contentY - list.originY <= end + 0.5)
            // Reaching the top again without closing does not jump again.
            list.contentY = list.originY + 73
            panel.position = 0.5
            panel.open()
            tryVerify(() => panel.position === 1)
            compare(list.contentY, list.originY + 73)
        }

        // Equal limits build no panel, and a drag over such a panel
        // divides by nothing.
        function test_equalLimits() {
            failOnWarning(/NaN|Infinity/)
            const item = createTemporaryObject(panelComponent, window)
            const equal = item.children[0]
            drag(200, 800, -100, 10, 20)
            verify(isFinite(equal.position))
            compare(SheetRules.panelBuildable(300, 300), false)
            // A short window: the minimum height is clamped at 0.
            TestHost.open("AB", false, false)
            const bar = makeBar(2)
            frame.host.height = 330
            const panel = grown(bar)
            compare(bar.slidingUpPanelMinHeight, 0)
            compare(panel.minHeight, 0)
            compare(panel.maxHeight, 330 - 72)
            // A window as short as the app bar's room: both limits are 0 and
            // no panel is built.
            frame.host.height = 72
            tryCompare(bar.miniPlayer, "shownHeight", 72)
            compare(bar.slidingUpPanelMaxHeight, 0)
            compare(bar.slidingUpPanelMinHeight, 0)
            verify(!bar.panelBuildable)
            tryCompare(bar.panel, "item", null)
        }

        // A setting that adds a line to the details moves the panel's
        // minimum height with it.
        function test_minimumHeightFollowsTheDetails() {
            TestHost.open("AB", false, false)
            const bar = makeBar(2)
            const panel = grown(bar)
            const before = panel.minHeight
            NowPlaying.nowPlayingAudioFormat = true
            tryVerify(() => panel.minHeight < before - 10)
            compare(panel.minHeight, bar.slidingUpPanelMinHeight)
        }

        function test_backSteps() {
            TestHost.open("AB", false, false)
            const bar = makeBar(3)
            const panel = grown(bar)
            panel.open()
            tryVerify(() => panel.position === 1)
            verify(NowPlayingMobileNotifier.slidingUpPanelOpened)
            verify(NowPlayingMobileNotifier.back())
            tryVerify(() => panel.position === 0)
            compare(bar.percentage, 1)
            verify(NowPlayingMobileNotifier.back())
            tryCompare(bar, "percentage", 0)
            verify(!NowPlayingMobileNotifier.back())
        }

        // Drops just above and just below the mix row land on their sides.
        function test_dropBesideTheMixRow_data() {
            return [
                { tag: "just above", finalRow: 4, mixOffset: 5, last: "A" },
                { tag: "just below", finalRow: 5, mixOffset: 4, last: "A" },
            ]
        }
        function test_dropBesideTheMixRow(data) {
            TestHost.open("ABCDE", true, false)
            tryVerify(() => MediaPlayer.mixOffset === 5)
            const bar = makeBar(2)
            const panel = grown(bar)
            const rows = panel.fullView.item.rows
            verify(rows.drop(0, data.finalRow))
            tryVerify(() => TestHost.queueTitles()[0] === "B")
            compare(TestHost.queueTitles()[4], data.last)
            tryCompare(MediaPlayer, "mixOffset", data.mixOffset)
        }

        // The queue rows of the panel's list that lie whole in its visible
        // area, by the title of the item each shows: {title: {y, row}},
        // y in the window.
        function shownRows(list) {
            const titles = TestHost.queueTitles()
            const shown = {}
            const items = list.contentItem.children
            for (let i = 0; i < items.length; ++i) {
                const row = items[i]
                if (!row.visible || row.isMix !== false || !row.item || row.queueIndex < 0)
                    continue
                const top = row.y - list.contentY
                if (top < 0 || top + row.height > list.height)
                    continue
                shown[titles[row.queueIndex]] = { y: row.mapToItem(window, 0, 0).y, row: row }
            }
            return shown
        }
        // Where the "−" of a shown row lies in the window.
        function removePoint(row) {
            const button = findChild(row.item, "removeButton")
            verify(button)
            return button.mapToItem(window, button.width / 2, button.height / 2)
        }
        // The rows that are not where they belong after the removal of
        // `removed` from where `before` had them (those above it keep their
        // place, those below it come up one row); an empty text when all
        // are.
        function movedRows(list, before, removed) {
            const after = shownRows(list)
            // (Nothing removed: every row keeps its place.)
            const removedY = before[removed] !== undefined ? before[removed].y : Infinity
            const wrong = []
            for (const title of Object.keys(before)) {
                if (title === removed)
                    continue
                const expected = before[title].y > removedY ? before[title].y - 73 : before[title].y
                // A row that comes up into the view from below is not
                // known before.
                if (after[title] === undefined)
                    wrong.push(title + " not shown instead of at " + expected)
                else if (Math.abs(after[title].y - expected) > 0.5)
                    wrong.push(title + " at " + after[title].y + " instead of " + expected)
            }
            if (after[removed] !== undefined)
                wrong.push(removed + " still shown")
            return wrong.join(", ")
        }

        // A "−" in the open queue panel takes its row out and leaves every
        // other row where it was, those after it coming up by one: a second
        // tap at the same place removes the row that came there, never the
        // playing one. Before or after the current row, after a tap that
        // played another row, with the list scrolled far or to its end.
        function test_removalKeepsTheRowsInPlace_data() {
            return [
                { tag: "M3 412x915: +3 played, then the − of +2", standard: 3, width: 412, height: 915,
                  count: 30, index: 1, play: 3, remove: 2, scroll: 0 },
                { tag: "M2 360x640: the − of +3", standard: 2, width: 360, height: 640,
                  count: 30, index: 0, play: 0, remove: 3, scroll: 0 },
                { tag: "M3 360x640, scrolled far: the − of -2", standard: 3, width: 360, height: 640,
                  count: 80, index: 50, play: 0, remove: -2, scroll: -4 },
                { tag: "M2 412x915, scrolled far: the − of -3 after +1 played", standard: 2, width: 412, height: 915,
                  count: 80, index: 40, play: 1, remove: -3, scroll: -4 },
                { tag: "M3 412x915, the list's end: the − of +1", standard: 3, width: 412, height: 915,
                  count: 40, index: 36, play: 0, remove: 1, scroll: 0 },
            ]
        }
        function test_removalKeepsTheRowsInPlace(data) {
            TestHost.openNumbered(data.count, data.index)
            const bar = makeBar(data.standard)
            frame.host.width = data.width
            frame.host.height = data.height
            const panel = grown(bar)
            // The handle opens the panel; the list comes to the row after
            // the current one.
            const collapsed = panel.collapsedView.item
            tryVerify(() => collapsed && collapsed.handle.height > 0)
            const handle = collapsed.handle.mapToItem(window, collapsed.handle.width / 2, collapsed.handle.height / 2)
            mouseClick(window, handle.x, handle.y)
            tryVerify(() => panel.position === 1 && panel.jumped)
            const list = panel.list
            tryVerify(() => !list.moving && shownRows(list)["A" + (data.index + 1)] !== undefined)

            // A tap on a row plays it; the rows stay where they are.
            if (data.play !== 0) {
                const target = "A" + (data.index + data.play)
                const before = shownRows(list)
                verify(before[target] !== undefined, target + " is shown")
                const at = before[target].row.mapToItem(window, 60, 36)
                mouseClick(window, at.x, at.y)
                tryCompare(MediaPlayer, "index", data.index + data.play, 20000)
                waitForItemPolished(list)
                compare(movedRows(list, before, ""), "")
            }
            if (data.scroll !== 0) {
                // The user scrolled up a few rows.
                list.contentY = Math.max(list.originY, list.contentY + data.scroll * 73)
                waitForItemPolished(list)
            }
            const playing = TestHost.queueTitles()[MediaPlayer.index]
            const first = "A" + (MediaPlayer.index + data.remove)
            const next = "A" + (MediaPlayer.index + data.remove + 1)
            let before = shownRows(list)
            verify(before[first] !== undefined, first + " is shown")
            const finger = removePoint(before[first].row)
            const count = MediaPlayer.playables.count

            mouseClick(window, finger.x, finger.y)
            tryCompare(MediaPlayer.playables, "count", count - 1, 20000)
            verify(TestHost.queueTitles().indexOf(first) < 0)
            tryCompare(list, "count", count)
            waitForItemPolished(list)
            compare(movedRows(list, before, first), "")
            tryVerify(() => !list.moving)
            compare(movedRows(list, before, first), "")
            compare(TestHost.queueTitles()[MediaPlayer.index], playing)

            // The same place again: the row that came up under it goes.
            before = shownRows(list)
            verify(before[next] !== undefined, next + " is shown")
            mouseClick(window, finger.x, finger.y)
            tryCompare(MediaPlayer.playables, "count", count - 2, 20000)
            const titles = TestHost.queueTitles()
            verify(titles.indexOf(next) < 0, next + " removed")
            compare(titles[MediaPlayer.index], playing)
            waitForItemPolished(list)
            tryVerify(() => !list.moving)
            compare(movedRows(list, before, next), "")

            // Scrolled back by hand, the list ends at its last row again.
            const from = list.mapToItem(window, list.width / 2, list.height / 3)
            drag(from.x, from.y, 300, 10, 16)
            tryVerify(() => !list.moving)
            compare(list.bottomMargin, 0)
            // Flung to its end, it stops at its last row.
            drag(from.x, from.y + 300, -300, 30, 16)
            tryVerify(() => !list.moving)
            verify(list.contentY <= list.originY + list.contentHeight - list.height + 0.5,
                   list.contentY + " past the end " + (list.originY + list.contentHeight - list.height))
        }

        function test_likeOnlyLibraryTracks() {
            TestHost.recordDialogs(true)
            TestHost.openOutsideTheLibrary()
            const bar = makeBar(2)
            grown(bar)
            const appBar = bar.grownView.item.appBar
            mouseClick(appBar.likeButton)
            tryVerify(() => TestHost.askedDialogs().length === 1)
            compare(TestHost.askedDialogs()[0].kind, "message")
            compare(appBar.likeButton.icon, "favorite_border")

            TestHost.open("A", false, false)
            const uri = TestHost.fileOf("A")
            if (TestHost.liked(uri))
                mouseClick(appBar.likeButton)
            tryVerify(() => !TestHost.liked(uri))
            mouseClick(appBar.likeButton)
            tryVerify(() => TestHost.liked(uri))
            tryCompare(appBar.likeButton, "icon", "favorite")
            mouseClick(appBar.likeButton)
            tryVerify(() => !TestHost.liked(uri))
            compare(TestHost.askedDialogs().length, 1)
        }

        // Material 3: a swipe down that starts on the seek bar moves the
        // grown view (and shrinks it), never the position; a sideways drag
        // and a tap on the bar seek.
        function test_seekBarLeavesVerticalSwipes_data() {
            return [
                { tag: "swipe down", dx: 0, dy: 300, seeks: false },
                { tag: "swipe down, slanted", dx: 40, dy: 300, seeks: false },
                { tag: "sideways", dx: -150, dy: 6, seeks: true },
                { tag: "tap", dx: 0, dy: 0, seeks: true },
            ]
        }
        function test_seekBarLeavesVerticalSwipes(data) {
            TestHost.open("AB", false, false)
            const bar = makeBar(3)
            grown(bar)
            tryVerify(() => MediaPlayer.duration > 0, 20000)
            const wave = bar.grownView.item.controls.item.seekSlider
            compare(wave.objectName, "waveSeekSlider")
            tryVerify(() => wave.max > 0)
            const seeks = createTemporaryQmlObject("import QtTest; SignalSpy { signalName: \"changed\" }", test)
            seeks.target = wave
            const at = wave.mapToItem(window, wave.width * 3 / 4, wave.height / 2)
            mousePress(window, at.x, at.y)
            const steps = 15
            for (let i = 1; i <= steps && (data.dx !== 0 || data.dy !== 0); ++i)
                mouseMove(window, at.x + data.dx * i / steps, at.y + data.dy * i / steps, 10)
            mouseRelease(window, at.x + data.dx, at.y + data.dy, Qt.LeftButton, Qt.NoModifier, 10)
            verify(!wave.dragging)
            if (data.seeks) {
                compare(seeks.count, 1)
                const fraction = (wave.width * 3 / 4 + data.dx) / wave.width
                verify(Math.abs(seeks.signalArguments[0][0] - fraction * wave.max) < wave.max / 100)
                wait(350)
                compare(bar.percentage, 1)
            } else {
                compare(seeks.count, 0)
                tryCompare(bar, "percentage", 0)
            }
        }

        // The pictures the grown view shows now, by queue index: the
        // carousel's items (Material 3) or the built pages (Material 2).
        function shownCovers(bar) {
            const name = bar.material3 ? "carouselCoverImage" : "coverPageImage"
            const found = {}
            const walk = (item) => {
                if (item.objectName === name) {
                    const index = bar.material3 ? item.itemIndex : item.pageIndex
                    // (A carousel item out of the slots shows nothing.)
                    if (index >= 0 && (!bar.material3 || item.parent.parent.parent.parent.visible))
                        found[index] = String(item.source)
                }
                for (let i = 0; i < item.children.length; ++i)
                    walk(item.children[i])
            }
            walk(bar.grownView.item)
            return found
        }
        // The picture address of a queue item as an image reads it.
        function coverAddress(index) {
            probeHolder.probe = CoverResolver.coverForUri(MediaPlayer.playables.get(index).uri)
            return String(probeHolder.probe)
        }
        QtObject {
            id: probeHolder
            property url probe
        }
        // Every picture of the grown view is the cover of the queue item it
        // stands for: the lead one the playing item's (the moving cover's,
        // which the collapsed strip shows), the small ones beside it their
        // items', also after a new queue of the same length replaced the
        // old one at the same index, and after Next.
        function checkCovers(bar, when) {
            const view = bar.material3 ? bar.grownView.item.carousel : findChild(bar.grownView.item, "coverPages")
            verify(view, when)
            if (bar.material3)
                tryVerify(() => !view.moving && Math.abs(view.currentItem - MediaPlayer.index) < 0.001, 5000, when)
            else
                tryVerify(() => !view.animating, 5000, when)
            const shown = shownCovers(bar)
            const lead = MediaPlayer.index
            verify(shown[lead] !== undefined, when + ": the playing item is shown")
            compare(shown[lead], coverAddress(lead), when + ": the playing item's picture")
            compare(shown[lead], String(findChild(bar, "movingCoverImage").source), when + ": the strip's picture")
            if (bar.material3)
                verify(shown[lead + 1] !== undefined, when + ": the next item is shown")
            for (const index in shown)
                compare(shown[index], coverAddress(Number(index)), when + ": the picture of item " + index)
        }
        function test_coversFollowTheQueue_data() {
            return [{ tag: "Material 2", standard: 2 }, { tag: "Material 3", standard: 3 }]
        }
        function test_coversFollowTheQueue(data) {
            TestHost.open("ABC", false, false, 0)
            const bar = makeBar(data.standard)
            grown(bar)
            checkCovers(bar, "first queue")
            // Another queue as long as the first, played from its first item.
            TestHost.open("DEA", false, false, 0)
            tryCompare(MediaPlayer.playables, "count", 3)
            checkCovers(bar, "new queue")
            // Shrunk and grown again.
            bar.minimizeNowPlayingBar()
            tryCompare(bar, "percentage", 0)
            grown(bar)
            checkCovers(bar, "grown again")
            MediaPlayer.requestNext()
            tryCompare(MediaPlayer, "index", 1, 20000)
            checkCovers(bar, "next")
        }

        function test_carouselTapJumps() {
            TestHost.open("ABC", false, false)
            const bar = makeBar(3)
            grown(bar)
            const carousel = bar.grownView.item.carousel
            verify(carousel)
            compare(carousel.height, bar.carouselHeight)
            // 412 x 915: 7/9 of the width.
            verify(Math.abs(bar.carouselHeight - 412 * 7 / 9) < 0.01)
            // The small item right of the lead one.
            const right = carousel.mapToItem(window, carousel.width * 8.5 / 9, carousel.height / 2)
            tryVerify(() => !carousel.moving && Math.abs(carousel.currentItem) < 0.001)
            mouseClick(window, right.x, right.y)
            tryCompare(MediaPlayer, "index", 1)
            tryVerify(() => !carousel.moving && Math.abs(carousel.currentItem - 1) < 0.001)
            // The current item does not start again.
            MediaPlayer.requestSeek(500)
            tryVerify(() => MediaPlayer.position >= 400)
            const lead = carousel.mapToItem(window, carousel.width / 2, carousel.height / 2)
            mouseClick(window, lead.x, lead.y)
            wait(300)
            compare(MediaPlayer.index, 1)
            verify(MediaPlayer.position >= 400)
        }
    }
}
