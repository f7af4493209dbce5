import QtQuick
import QtTest

import NowPlayingTest
import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.MediaPlayer
import Sonarell.NowPlaying
import Sonarell.Ui

Item {
    id: window
    width: 1280
    height: 720

    Component {
        id: barComponent
        DesktopNowPlayingBar { width: window.width }
    }
    Component {
        id: itemComponent
        NowPlayingPlaylistItem { width: 400; rowHeight: 64; count: 8 }
    }

    function find(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        const children = item.children || []
        for (let i = 0; i < children.length; ++i) {
            const found = find(children[i], name)
            if (found)
                return found
        }
        if (item.contentItem && item.contentItem !== item) {
            const found = find(item.contentItem, name)
            if (found)
                return found
        }
        return null
    }

    function iconOf(button) {
        return find(button, "icon").text
    }

    // The queue dialogs the tests opened and have not closed yet: a test that
    // fails half-way leaves none behind, whose modal overlay would take the
    // next test's clicks.
    property var openDialogs: []
    function showDialog(context) {
        const dialog = DesktopNowPlayingPlaylist.show(context)
        openDialogs = openDialogs.concat([dialog])
        closingDialogs = closingDialogs.concat([dialog])
        dialog.closed.connect(() => openDialogs = openDialogs.filter(d => d !== dialog))
        return dialog
    }
    // Closes them and waits until they are gone: a closing dialog's modal
    // overlay still takes clicks and the wheel while its exit transition
    // runs (the Material style animates it).
    property var closingDialogs: []
    function closeDialogs() {
        for (const dialog of openDialogs)
            dialog.close()
        openDialogs = []
    }
    function dialogsGone() {
        closingDialogs = closingDialogs.filter(d => {
            try { return d.visible } catch (e) { return false }
        })
        return closingDialogs.length === 0
    }

    TestCase {
        id: test
        name: "NowPlayingBar"
        when: windowShown

        function init() {
            TestHost.useTheme(0, 2)
            NowPlaying.desktopNowPlayingBarColorPalette = false
        }
        function cleanup() {
            closeDialogs()
            tryVerify(() => dialogsGone(), 5000)
        }

        function makeBar() {
            const bar = createTemporaryObject(barComponent, window)
            verify(bar)
            return bar
        }

        // A playback button's tooltip shows while the pointer rests on it and
        // goes once the button is pressed (what the press opens is not
        // covered), though the pointer stays.
        function test_tooltipGoesOnPress() {
            const bar = makeBar()
            const button = find(bar, "muteButton")
            mouseMove(button, button.width / 2, button.height / 2)
            tryVerify(() => button.toolTipItem !== null)
            const tip = button.toolTipItem
            tryCompare(tip, "visible", true)
            const volume = MediaPlayer.volume
            mouseClick(button)
            tryCompare(tip, "visible", false)
            verify(button.hovered)
            // Unmuted again.
            mouseClick(button)
            tryCompare(MediaPlayer, "volume", volume)
        }

        // A file that imports the toolkit and this module gets one round
        // icon button under each name: the toolkit's IconButton and the
        // bar's PlaybackIconButton.
        function test_iconButtonNamesDistinct() {
            const toolkit = Qt.createQmlObject(
                'import QtQuick; import Sonarell.Layouts; import Sonarell.NowPlaying; IconButton { iconName: "shuffle" }',
                window)
            verify(toolkit)
            compare(toolkit.iconName, "shuffle")
            toolkit.destroy()
            const playback = Qt.createQmlObject(
                'import QtQuick; import Sonarell.Layouts; import Sonarell.NowPlaying; PlaybackIconButton { icon: "repeat" }',
                window)
            verify(playback)
            compare(iconOf(playback), "repeat")
            playback.destroy()
        }

        function test_emptyQueue() {
            TestHost.clear()
            tryCompare(MediaPlayer, "hasCurrent", false)
            const bar = makeBar()
            compare(find(bar, "leftSection").visible, false)
            verify(find(bar, "rightSection").visible)
            verify(find(bar, "queueButton").visible)
            verify(find(bar, "volumeSlider").visible)
            verify(bar.controls.visible)
            // No previous or next item: both drawn disabled, whatever the loop.
            compare(bar.controls.previousButton.color, bar.colors.onBackgroundDisabled)
            compare(bar.controls.nextButton.color, bar.colors.onBackgroundDisabled)
            // No duration: Material 2 keeps a maximum of 2^32 and a value of 0.
            compare(MediaPlayer.duration, 0)
            compare(bar.controls.seekSlider.max, 4294967296)
            compare(bar.controls.seekSlider.value, 0)
            verify(bar.controls.seekSlider.interactive)
            // Material 3: the slider is disabled while there is no duration.
            TestHost.useTheme(0, 3)
            compare(bar.controls.seekSlider.objectName, "waveSeekSlider")
            compare(bar.controls.seekSlider.enabled, false)
        }

        function test_heights_data() {
            return [
                { tag: "Material 2", standard: 2, height: 84 },
                { tag: "Material 3", standard: 3, height: 94 },
            ]
        }
        function test_heights(data) {
            TestHost.useTheme(0, data.standard)
            const bar = makeBar()
            compare(bar.height, data.height)
        }

        function test_current() {
            TestHost.open("AB", false, false)
            const bar = makeBar()
            tryCompare(MediaPlayer, "hasCurrent", true)
            verify(find(bar, "leftSection").visible)
            tryVerify(() => bar.titleText.text.length > 0)
            compare(bar.titleText.textFormat, Text.PlainText)
            NowPlaying.nowPlayingAudioFormat = false
            compare(find(bar, "audioFormat").visible, false)
            NowPlaying.nowPlayingAudioFormat = true
            compare(find(bar, "audioFormat").visible, true)
            // The first of two: previous drawn disabled, next enabled.
            compare(bar.controls.previousButton.color, bar.colors.onBackgroundDisabled)
            compare(bar.controls.nextButton.color, bar.colors.onBackground)
        }

        function test_mute_data() {
            return [
                { tag: "0", volume: 0, icon: "volume_off", tooltip: Localization.UNMUTE },
                { tag: "49.9", volume: 49.9, icon: "volume_down", tooltip: Localization.MUTE },
                { tag: "50", volume: 50, icon: "volume_up", tooltip: Localization.MUTE },
                { tag: "150", volume: 150, icon: "volume_up", tooltip: Localization.MUTE },
            ]
        }
        function test_mute(data) {
            TestHost.setVolume(data.volume)
            const bar = makeBar()
            tryCompare(MediaPlayer, "volume", data.volume)
            compare(iconOf(bar.muteButton), data.icon)
            compare(bar.muteButton.tooltip, data.tooltip)
            verify(bar.volumeSlider.value <= 100)
        }

        function test_wheel_data() {
            return [
                { tag: "98 up", volume: 98, delta: 120, result: 100 },
                { tag: "3 down", volume: 3, delta: -120, result: 0 },
                { tag: "150 up", volume: 150, delta: 120, result: 150 },
                { tag: "150 down", volume: 150, delta: -120, result: 100 },
            ]
        }
        function test_wheel(data) {
            TestHost.setVolume(data.volume)
            // The volume reaches the bar through the player: wait for it.
            tryCompare(MediaPlayer, "volume", data.volume)
            const bar = makeBar()
            const slider = bar.volumeSlider
            mouseWheel(slider, slider.width / 2, slider.height / 2, 0, data.delta)
            tryCompare(MediaPlayer, "volume", data.result)
            if (data.result === data.volume) {
                wait(100)
                tryCompare(MediaPlayer, "volume", data.volume)
            }
        }

        function test_palette_data() {
            return [
                { tag: "Material 2, setting on", standard: 2, setting: true, follows: true },
                { tag: "Material 2, setting off", standard: 2, setting: false, follows: false },
                { tag: "Material 3, setting on", standard: 3, setting: true, follows: false },
            ]
        }
        function test_palette(data) {
            TestHost.useTheme(0, data.standard)
            NowPlaying.desktopNowPlayingBarColorPalette = data.setting
            const bar = makeBar()
            bar.palette = ["#ff0000", "#ffffff"]
            tryCompare(bar, "color", data.follows ? Qt.color("#ff0000") : Layouts.theme.bottomAppBar.color)
            compare(bar.colors.background, data.follows ? Qt.color("#ff0000") : Layouts.theme.bottomAppBar.color)
            compare(bar.colors.hasText, data.follows)
        }

        // The current item's cover, decoded off the event loop at the bar's
        // height; the placeholder while there is no picture yet.
        function test_cover() {
            TestHost.open("A", false, false)
            const bar = makeBar()
            tryCompare(MediaPlayer, "hasCurrent", true)
            const image = bar.coverImage
            verify(String(image.source).startsWith("image://cover/"))
            verify(image.asynchronous)
            compare(image.fillMode, Image.PreserveAspectCrop)
            compare(image.sourceSize, Qt.size(84 * Screen.devicePixelRatio, 84 * Screen.devicePixelRatio))
            tryCompare(image, "status", Image.Ready, 20000)
            compare(find(bar, "coverPlaceholder").visible, false)
            const first = String(image.source)
            // D has no picture of its own: the default one shows.
            TestHost.open("D", false, false)
            tryVerify(() => String(image.source) !== first)
            tryCompare(image, "status", Image.Ready, 20000)
            // No current item: no cover at all.
            TestHost.clear()
            tryCompare(MediaPlayer, "hasCurrent", false)
            compare(bar.coverAddress, "")
            compare(find(bar, "leftSection").visible, false)
        }

        // One tappable segment per artist; a tap opens that artist's page.
        function test_artists() {
            TestHost.openTagged("A")
            const bar = makeBar()
            const artists = bar.artistsText
            tryVerify(() => artists.visible)
            const subtitle = MediaPlayer.current.subtitle
            verify(subtitle.length >= 1)
            compare(artists.segments.length, subtitle.length)
            for (let i = 0; i < subtitle.length; ++i) {
                compare(artists.segments[i].text, subtitle[i])
                compare(artists.segments[i].link.artist, subtitle[i])
            }
            compare(artists.separator, ", ")
            Router.go("/")
            tryCompare(Router, "location", "/media-library/albums")
            waitForRendering(bar)
            mouseClick(artists, artists.spans[0].start + 2, artists.height / 2)
            tryCompare(Router, "location", "/media-library/artist", 20000)
            Router.go("/")
        }

        // The sliders take the palette's colours where the bar does, the
        // theme's elsewhere.
        function test_sliderColors_data() {
            return [
                { tag: "Material 2, setting on", setting: true, follows: true },
                { tag: "Material 2, setting off", setting: false, follows: false },
            ]
        }
        function test_sliderColors(data) {
            NowPlaying.desktopNowPlayingBarColorPalette = data.setting
            const bar = makeBar()
            bar.palette = ["#ffffff", "#0000ff"]
            const primary = Layouts.theme.colorScheme.primary
            for (const slider of [bar.volumeSlider, bar.controls.seekSlider]) {
                if (data.follows) {
                    compare(slider.activeColor, Qt.color("#0000ff"))
                    compare(slider.thumbColor, Qt.color("#0000ff"))
                    compare(slider.disabledColor, Qt.color("#0000ff"))
                    compare(slider.inactiveColor, Qt.rgba(0, 0, 0, 0.3))
                    compare(slider.overlayColor, Qt.rgba(0, 0, 1, 0.2))
                } else {
                    compare(slider.activeColor, primary)
                    compare(slider.thumbColor, primary)
                    compare(slider.overlayColor, Layouts.withOpacity(primary, 0.12))
                }
            }
        }

        function test_loopCycle() {
            TestHost.open("AB", false, false)
            const bar = makeBar()
            const loop = bar.controls.loopButton
            const cycle = [
                { mode: MediaPlayer.LoopOne, icon: "repeat_one", enabled: true },
                { mode: MediaPlayer.LoopAll, icon: "repeat", enabled: true },
                { mode: MediaPlayer.LoopOff, icon: "repeat", enabled: false },
            ]
            MediaPlayer.requestSetLoop(MediaPlayer.LoopOff)
            tryCompare(MediaPlayer, "loop", MediaPlayer.LoopOff)
            compare(loop.color, bar.colors.onBackgroundDisabled)
            waitForRendering(bar)
            for (const step of cycle) {
                mouseMove(loop, loop.width / 2, loop.height / 2)
                mouseClick(loop, loop.width / 2, loop.height / 2)
                tryCompare(MediaPlayer, "loop", step.mode)
                compare(iconOf(loop), step.icon)
                compare(loop.color, step.enabled ? bar.colors.onBackground : bar.colors.onBackgroundDisabled)
            }
            // Loop all with a queue: previous and next are never disabled.
            MediaPlayer.requestSetLoop(MediaPlayer.LoopAll)
            tryCompare(MediaPlayer, "loop", MediaPlayer.LoopAll)
            tryCompare(bar.controls.previousButton, "color", bar.colors.onBackground)
            compare(bar.controls.nextButton.color, bar.colors.onBackground)
            MediaPlayer.requestSetLoop(MediaPlayer.LoopOff)
            tryCompare(MediaPlayer, "loop", MediaPlayer.LoopOff)
        }

        function test_seek() {
            // The length read must be D's: after an empty queue, not the
            // length of the item an earlier test left playing.
            TestHost.clear()
            tryCompare(MediaPlayer, "duration", 0, 20000)
            TestHost.open("D", false, false)
            const bar = makeBar()
            tryVerify(() => MediaPlayer.duration > 3000, 20000)
            bar.controls.seekTo(1234.5)
            // At the target (1235, rounded as the rules' own test shows), or
            // up to libmpv's output buffer before it: on a busy machine the
            // null output reported a paused seek's position 189 ms early.
            tryVerify(() => MediaPlayer.position <= 1236 && MediaPlayer.position >= 1235 - 250, 20000)
        }

        // A position tick re-evaluates the seek row alone: the current item
        // is not announced again and no queue model is reset.
        function test_ticks() {
            TestHost.open("E", false, true)
            const bar = makeBar()
            const dialog = showDialog(bar)
            tryVerify(() => MediaPlayer.playing && MediaPlayer.position > 0, 20000)
            const queueResets = TestHost.queueResets()
            const rowsResets = dialog.rows.resetCount
            const title = bar.titleText.text
            let ticks = 0, currents = 0, queues = 0, labels = 0
            const onTick = () => ++ticks
            const onCurrent = () => ++currents
            const onQueue = () => ++queues
            const label = find(bar, "positionLabel")
            const onLabel = () => ++labels
            MediaPlayer.positionChanged.connect(onTick)
            MediaPlayer.currentChanged.connect(onCurrent)
            MediaPlayer.playablesChanged.connect(onQueue)
            label.textChanged.connect(onLabel)
            tryVerify(() => ticks >= 50, 20000)
            MediaPlayer.positionChanged.disconnect(onTick)
            MediaPlayer.currentChanged.disconnect(onCurrent)
            MediaPlayer.playablesChanged.disconnect(onQueue)
            label.textChanged.disconnect(onLabel)
            compare(currents, 0)
            compare(queues, 0)
            compare(TestHost.queueResets(), queueResets)
            compare(dialog.rows.resetCount, rowsResets)
            compare(bar.titleText.text, title)
            verify(labels >= 1)
            dialog.close()
            MediaPlayer.requestPause()
        }
    }

    TestCase {
        name: "NowPlayingPlaylist"
        when: windowShown

        property real viewHeight: 0

        function initTestCase() {
            viewHeight = window.Window.window.height
        }
        function init() {
            TestHost.useTheme(0, 2)
        }
        function cleanup() {
            closeDialogs()
            tryVerify(() => dialogsGone(), 5000)
            window.Window.window.height = viewHeight
        }

        function test_oneItem() {
            TestHost.open("A", false, false)
            const dialog = showDialog(window)
            tryCompare(dialog, "opened", true)
            compare(find(dialog, "countText").text, Localization.ONE_TRACK)
            compare(dialog.list.count, 2)
            tryVerify(() => find(dialog.list, "removeButton") !== null)
            compare(find(dialog.list, "removeButton").enabled, false)
            dialog.close()
        }

        // The mix at 3 and the current item at 5: opened scrolled by 6 rows.
        function test_openedAtTheCurrentItem() {
            TestHost.open("ABC", true, false)
            tryCompare(MediaPlayer, "mixOffset", 3)
            TestHost.jump(5)
            tryCompare(MediaPlayer, "index", 5)
            // A short window: the list scrolls.
            const view = window.Window.window
            const savedHeight = view.height
            view.height = 300
            tryCompare(view.contentItem, "height", 300)
            const dialog = showDialog(window)
            tryCompare(dialog, "opened", true)
            compare(dialog.rows.initialScrollRow(), 6)
            const list = dialog.list
            tryCompare(list, "contentY", Math.min(6 * dialog.rowHeight, list.contentHeight - list.height))
            verify(list.contentY > 0)
            compare(find(dialog, "countText").text,
                    Localization.fillPlaceholders(Localization.N_TRACKS, { N: 3 + TestHost.libraryTracks() }))
            dialog.close()
            view.height = savedHeight
        }

        // The dialog's corners are round: the rows, their dividers and
        // column rules end above the curve of the bottom corners.
        function test_rowsClearTheRoundCorners_data() {
            return [ { tag: "M2", standard: 2 }, { tag: "M3", standard: 3 } ]
        }
        function test_rowsClearTheRoundCorners(data) {
            TestHost.useTheme(0, data.standard)
            TestHost.open("ABC", false, false)
            const dialog = showDialog(window)
            tryCompare(dialog, "opened", true)
            const radius = dialog.background.radius
            verify(radius > 0)
            const list = dialog.list
            const bottom = list.mapToItem(dialog.contentItem, 0, list.height).y
            verify(bottom <= dialog.height - radius + 0.5, bottom + " past " + (dialog.height - radius))
            dialog.close()
        }

        function test_distances() {
            TestHost.open("ABC", false, false, 1)
            tryCompare(MediaPlayer, "index", 1)
            const dialog = showDialog(window)
            tryCompare(dialog, "opened", true)
            dialog.list.positionViewAtBeginning()
            wait(50)
            const texts = []
            for (let row = 0; row < 3; ++row) {
                const delegate = dialog.list.itemAtIndex(row)
                verify(delegate)
                const distance = find(delegate, "distance")
                texts.push(distance.visible ? distance.text : "current")
            }
            compare(texts, ["-1", "current", "+1"])
            dialog.close()
        }

        function test_fits_data() {
            return [
                { tag: "1024x600", width: 1024, height: 600, dialogWidth: 832, dialogHeight: 536 },
                { tag: "1280x720", width: 1280, height: 720, dialogWidth: 832, dialogHeight: 624 },
                { tag: "800x500", width: 800, height: 500, dialogWidth: 736, dialogHeight: 436 },
            ]
        }
        function test_fits(data) {
            TestHost.open("AB", false, false)
            const dialog = showDialog(window)
            dialog.windowWidth = data.width
            dialog.windowHeight = data.height
            tryCompare(dialog, "opened", true)
            compare(dialog.width, data.dialogWidth)
            compare(dialog.height, data.dialogHeight)
            dialog.close()
        }

        // Drags the handle of the shown row by the given number of rows in
        // small steps; answers the list point the pointer is at, still held.
        function holdAndDrag(dialog, row, rows) {
            const list = dialog.list
            const handle = find(list.itemAtIndex(row), "dragHandle")
            verify(handle)
            const start = handle.mapToItem(list, handle.width / 2, handle.height / 2)
            mousePress(list, start.x, start.y)
            const steps = 12
            for (let i = 1; i <= steps; ++i)
                mouseMove(list, start.x, start.y + rows * dialog.rowHeight * i / steps, -1, Qt.LeftButton)
            return Qt.point(start.x, start.y + rows * dialog.rowHeight)
        }
        // The titles of the first rows as the list shows them, top down.
        function shownTitles(dialog, count) {
            const titles = []
            for (let row = 0; row < count; ++row) {
                const delegate = dialog.list.itemAtIndex(row)
                // A row whose tags were read shows them: the letter's file.
                const read = { "Tone flac": "A", "Tone mp3": "B", "Tone m4a": "C", "Tone wav": "D", "Tone ogg": "E" }
                titles.push(!delegate ? "" : delegate.isMix ? "mix" : (read[delegate.title] || delegate.title))
            }
            return titles.join()
        }
        function compareShown(dialog, titles) {
            tryCompare({ get shown() { return shownTitles(dialog, titles.length) } }, "shown", titles.join())
            for (let row = 0; row < titles.length; ++row)
                tryCompare(dialog.list.itemAtIndex(row), "y", row * dialog.rowHeight)
        }
        function openDialog() {
            const dialog = showDialog(window)
            tryCompare(dialog, "opened", true)
            dialog.list.positionViewAtBeginning()
            waitForRendering(dialog.list)
            return dialog
        }

        // The rows move while the handle is held; the drop goes to the
        // coordinator as one move.
        function test_liveReorder() {
            TestHost.open("ABCD", false, false)
            const dialog = openDialog()
            const end = holdAndDrag(dialog, 0, 2.2)
            compareShown(dialog, ["B", "C", "A", "D", "mix"])
            compare(dialog.list.itemAtIndex(2).item.dragging, true)
            compare(TestHost.queueTitles(), ["A", "B", "C", "D"])
            mouseRelease(dialog.list, end.x, end.y)
            tryVerify(() => TestHost.queueTitles().join() === "B,C,A,D", 20000)
            tryCompare(dialog.rows, "count", 4)
            compareShown(dialog, ["B", "C", "A", "D", "mix"])
            // Back up: the first row.
            const back = holdAndDrag(dialog, 2, -2.2)
            compareShown(dialog, ["A", "B", "C"])
            mouseRelease(dialog.list, back.x, back.y)
            tryVerify(() => TestHost.queueTitles().join() === "A,B,C,D")
            dialog.close()
        }

        // Dragged over the mix row, an item joins the mix on the side it was
        // let go.
        function test_liveReorderAcrossTheMix() {
            TestHost.open("ABC", true, false)
            tryCompare(MediaPlayer, "mixOffset", 3)
            const dialog = openDialog()
            const end = holdAndDrag(dialog, 1, 2.2)
            compareShown(dialog, ["A", "C", "mix", "B"])
            mouseRelease(dialog.list, end.x, end.y)
            tryCompare(MediaPlayer, "mixOffset", 2)
            // The engine's new queue reaches MediaPlayer apart from the
            // offset, sometimes after it.
            tryVerify(() => TestHost.queueTitles()[1] !== "B", 20000)
            compare(TestHost.queueTitles().slice(0, 3), ["A", "C", "B"])
            tryCompare(dialog.rows, "mixRow", 2)
            compareShown(dialog, ["A", "C", "mix", "B"])
            dialog.close()
        }

        // Held at the list's lower edge, a dragged row scrolls the list and
        // can be let go after every row, the mix included.
        function test_dragScrollsTheList() {
            TestHost.open("ABCDE", true, false)
            tryCompare(MediaPlayer, "mixOffset", 5)
            const dialog = openDialog()
            const list = dialog.list
            const rowCount = 6 + TestHost.libraryTracks()
            verify(list.contentHeight > list.height)
            const handle = find(list.itemAtIndex(0), "dragHandle")
            const start = handle.mapToItem(list, handle.width / 2, handle.height / 2)
            mousePress(list, start.x, start.y)
            let y = start.y
            for (; y < list.height - 4; y += 12)
                mouseMove(list, start.x, y, -1, Qt.LeftButton)
            // Scrolled to the end, the row has taken the last slot.
            tryCompare(list, "contentY", list.contentHeight - list.height, 10000)
            // (A is current: its row shows its tags.)
            tryCompare(list.itemAtIndex(rowCount - 1), "title", "Tone flac")
            mouseRelease(list, start.x, y)
            tryCompare(MediaPlayer, "mixOffset", 4, 20000)
            // The engine's new queue reaches MediaPlayer apart from the
            // offset, sometimes after it.
            tryVerify(() => TestHost.queueTitles()[0] !== "A", 20000)
            const titles = TestHost.queueTitles()
            compare(titles.length, rowCount - 1)
            compare(titles[titles.length - 1], "A")
            compare(titles.slice(0, 4), ["B", "C", "D", "E"])
            dialog.close()
        }

        // A drag that never reaches another slot moves nothing.
        function test_shortDragMovesNothing() {
            TestHost.open("ABC", false, false)
            const dialog = openDialog()
            const resets = dialog.rows.resetCount
            const end = holdAndDrag(dialog, 1, 0.3)
            compareShown(dialog, ["A", "B", "C"])
            mouseRelease(dialog.list, end.x, end.y)
            wait(200)
            compare(TestHost.queueTitles(), ["A", "B", "C"])
            compare(dialog.rows.resetCount, resets)
            compareShown(dialog, ["A", "B", "C", "mix"])
            dialog.close()
        }

        // Opened files are queued under their file names; a row takes the
        // tags once they are read, while the dialog is open too.
        function test_rowsTakeReadTags() {
            // A queue without A and B first: their tags are read anew.
            TestHost.open("E", false, false)
            TestHost.open("AB", false, false)
            tryVerify(() => MediaPlayer.current.title === "Tone flac", 20000)
            const dialog = openDialog()
            tryCompare(dialog.list.itemAtIndex(0), "title", "Tone flac")
            compare(dialog.list.itemAtIndex(0).displaySubtitle, "First Artist, Second Artist")
            compare(dialog.list.itemAtIndex(1).title, "B")
            TestHost.jump(1)
            tryCompare(dialog.list.itemAtIndex(1), "title", "Tone mp3", 20000)
            compare(dialog.list.itemAtIndex(1).displaySubtitle, "First Artist, Second Artist")
            compare(dialog.list.itemAtIndex(0).title, "Tone flac")
        }

        // Escape closes the queue dialog, as it does every other dialog.
        function test_escapeCloses() {
            TestHost.open("AB", false, false)
            const dialog = openDialog()
            let closed = false
            dialog.closed.connect(() => closed = true)
            keyClick(Qt.Key_Escape)
            tryVerify(() => closed)
        }

        // An artist of a queue row opens that artist's page; the dialog
        // closes over it.
        function test_rowArtist() {
            TestHost.openTagged("AB")
            Router.go("/")
            const dialog = openDialog()
            let closed = false
            dialog.closed.connect(() => closed = true)
            const artists = find(dialog.list.itemAtIndex(0), "rowArtists")
            verify(artists)
            const subtitle = MediaPlayer.current.subtitle
            compare(artists.segments.length, subtitle.length)
            compare(artists.segments[0].link.artist, subtitle[0])
            mouseClick(artists, artists.spans[0].start + 2, artists.height / 2)
            tryVerify(() => closed)
            tryCompare(Router, "location", "/media-library/artist", 20000)
            compare(MediaPlayer.index, 0)
            Router.go("/")
        }

        // The mobile row: distance, title and subtitle, a remove button, no
        // drag handle.
        function test_mobileRow() {
            TestHost.open("ABC", false, false, 1)
            TestHost.useTheme(2, 2)
            const row = createTemporaryObject(itemComponent, window, { queueIndex: 0, title: "<b>x</b>" })
            verify(row)
            tryVerify(() => find(row, "distance") !== null)
            compare(find(row, "distance").text, "-1")
            compare(find(row, "dragHandle"), null)
            verify(find(row, "removeButton") !== null)
            compare(find(row, "rowTitle").textFormat, Text.PlainText)
            TestHost.useTheme(0, 2)
            tryVerify(() => find(row, "dragHandle") !== null)
        }
    }
}
