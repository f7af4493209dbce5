import QtQuick
import QtTest

import NowPlayingTest
import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.MediaPlayer
import Sonarell.NowPlaying
import Sonarell.State
import Sonarell.Ui

// The desktop now-playing screen, its background carousel and its lyrics
// pane, on the real coordinator and settings; the window host is a fake.
Item {
    id: window
    width: 1280
    height: 720

    QtObject {
        id: fakeHost
        property bool fullscreen: false
        property int requests: 0
        function setIsFullscreen(enabled) {
            requests += 1
            fullscreen = enabled
        }
    }

    Component {
        id: screenComponent
        DesktopNowPlayingScreen {
            anchors.fill: parent
            windowHost: fakeHost
        }
    }
    Component {
        id: sizedLaterComponent
        DesktopNowPlayingScreen {
            width: 0
            height: 0
            windowHost: fakeHost
        }
    }
    Component {
        id: lyricsComponent
        NowPlayingLyrics {}
    }

    // Every frame while sampling: whether the app bar was ever shown.
    property var sampled: null
    property int samples: 0
    property int ticks: 0
    property bool barSeen: false
    Connections {
        target: window.Window.window
        enabled: window.sampled !== null
        function onFrameSwapped() {
            window.samples += 1
            if (window.sampled.appBar.visible)
                window.barSeen = true
        }
    }
    Connections {
        target: MediaPlayer
        enabled: window.sampled !== null
        function onPositionChanged() {
            window.samples += 1
            window.ticks += 1
            if (window.sampled.appBar.visible)
                window.barSeen = true
        }
    }

    TestCase {
        name: "NowPlayingScreen"
        when: windowShown

        function init() {
            TestHost.useTheme(0, 2)
            TestHost.useDarkTheme(0, 2)
            TestHost.setScreenSettings(0, true)
            fakeHost.fullscreen = false
            fakeHost.requests = 0
        }
        function cleanup() {
            window.sampled = null
            TestHost.setScreenSettings(0, true)
            TestHost.useDarkTheme(-1, 0)
        }

        function makeScreen() {
            const screen = createTemporaryObject(screenComponent, window)
            verify(screen)
            return screen
        }

        // With no pictures of the user's there are four backgrounds: the
        // gradient, the colour and the two pictures of the program; a
        // stored index of 7 shows page 3.
        function test_storedIndexModuloThePages() {
            TestHost.setScreenSettings(7, true)
            const screen = makeScreen()
            compare(screen.carouselCount, 4)
            compare(screen.carousel.index, 3)
            // Forward from the stored 7 goes to (7 + 1) mod 4.
            mouseClick(screen.controls.carouselForward)
            compare(screen.carouselIndex, 0)
            compare(screen.carousel.index, 0)
            tryVerify(() => TestHost.storedScreenSettings()[0] === 0)
            mouseClick(screen.controls.carouselBack)
            compare(screen.carouselIndex, 3)
            tryVerify(() => TestHost.storedScreenSettings()[0] === 3)
        }

        // A queue that arrives after the screen opened: the page strip shows
        // the current item's page.
        function test_stripFollowsAQueueThatArrivesLater() {
            TestHost.clear()
            const screen = makeScreen()
            const strip = screen.controls.strip
            compare(strip.count, 0)
            TestHost.open("ABC", false, false, 2)
            tryCompare(strip, "count", 3)
            tryCompare(MediaPlayer, "index", 2)
            tryVerify(() => Math.abs(strip.contentX - strip.originX - 2 * strip.width) < 1, 5000,
                      String(strip.contentX) + " " + strip.width)
            const title = findChild(strip, "pageTitle")
            verify(title)
        }

        // The page strip shows the current item's page from the start, also
        // when the screen gets its size after it was made (as a route page
        // does).
        function test_stripShowsTheCurrentPage_data() {
            return [{ tag: "made at its size", sized: true, current: 0 },
                    { tag: "sized later", sized: false, current: 0 },
                    { tag: "sized later, second item", sized: false, current: 1 }]
        }
        function test_stripShowsTheCurrentPage(data) {
            TestHost.open("BCDA", false, false, data.current)
            tryVerify(() => TestHost.queueTitles().join("") === "BCDA", 10000, TestHost.queueTitles().join(""))
            tryCompare(MediaPlayer, "index", data.current)
            const screen = data.sized ? makeScreen()
                                      : createTemporaryObject(sizedLaterComponent, window)
            if (!data.sized) {
                wait(50)
                screen.width = window.width
                screen.height = window.height
            }
            const strip = screen.controls.strip
            tryCompare(strip, "count", 4)
            const titles = TestHost.queueTitles()
            const shown = () => {
                const page = strip.itemAt(strip.contentX + strip.width / 2, strip.height / 2)
                const title = page ? findChild(page, "pageTitle") : null
                return title ? title.text : "(none)"
            }
            const state = () => shown() + " at " + strip.contentX + " of " + strip.width + " " + JSON.stringify(titles)
                          + " origin " + strip.originX + " shown " + strip.shownIndex + " index " + strip.index
                          + " page0 " + (strip.itemAtIndex(0) ? strip.itemAtIndex(0).x : "-")
                          + " page1 " + (strip.itemAtIndex(1) ? strip.itemAtIndex(1).x : "-")
                          + " contentWidth " + strip.contentWidth
            // The current page shows the coordinator's current item (its
            // title read from the file's tags once it plays).
            const expected = () => MediaPlayer.current.title
            for (let waited = 0; waited < 5000 && shown() !== expected(); waited += 50)
                wait(50)
            compare(shown(), expected(), state())
            // And it stays there.
            wait(500)
            compare(shown(), expected(), state())
            verify(MediaPlayer.current.uri.endsWith(["b.mp3", "c.m4a"][data.current]), MediaPlayer.current.uri)
        }

        // A long queue: the screen's page strip and the queue dialog build
        // pages and rows only near what they show, also while the screen has
        // no size yet (a route page is sized after it is made), and the count
        // does not grow with the queue.
        function builtDelegates(view) {
            let built = 0
            const children = view.contentItem.children
            for (let i = 0; i < children.length; ++i) {
                if (children[i].index !== undefined)
                    built += 1
            }
            return built
        }
        function test_longQueueBuildsOnlyWhatShows_data() {
            return [{ tag: "200 items", count: 200 }, { tag: "2000 items", count: 2000 }]
        }
        function test_longQueueBuildsOnlyWhatShows(data) {
            TestHost.openMany(data.count, Math.floor(data.count / 2))
            tryCompare(MediaPlayer.playables, "count", data.count, 20000)
            const screen = createTemporaryObject(sizedLaterComponent, window)
            const strip = screen.controls.strip
            tryCompare(strip, "count", data.count)
            wait(50)
            verify(builtDelegates(strip) <= 5, "pages built without a size: " + builtDelegates(strip))
            screen.width = window.width
            screen.height = window.height
            tryVerify(() => Math.abs(strip.contentX - strip.originX - Math.floor(data.count / 2) * strip.width) < 1,
                      5000, String(strip.contentX))
            verify(builtDelegates(strip) <= 5, "pages built at the window's size: " + builtDelegates(strip))

            const dialog = DesktopNowPlayingPlaylist.show(screen)
            verify(dialog)
            tryCompare(dialog, "opened", true)
            const list = dialog.list
            tryVerify(() => list.count === data.count + 1)
            const rows = Math.ceil(list.height / dialog.rowHeight) + 1
            verify(builtDelegates(list) <= rows + 12, "rows built: " + builtDelegates(list) + " of " + rows + " shown")
            // It destroys itself once closed.
            dialog.close()
            tryVerify(() => !list.visible)
        }

        // Without a palette the colour page is black, and so is the gradient.
        function test_colourPageWithoutPalette() {
            TestHost.setScreenSettings(1, true)
            const screen = makeScreen()
            compare(screen.carousel.index, 1)
            const page = findChild(screen.carousel, "colourPage")
            verify(page)
            verify(Qt.colorEqual(page.shownColor, "black"))
            const colors = NowPlaying.backgroundColors([])
            for (const color of colors)
                verify(Qt.colorEqual(color, "black"))
        }

        // WCAG contrast of a colour drawn at an opacity over an opaque one.
        function luminance(c) {
            const lin = (v) => v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4)
            return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b)
        }
        function contrastOver(ink, opacity, ground) {
            const a = ink.a * opacity
            const drawn = Qt.rgba(ink.r * a + ground.r * (1 - a), ink.g * a + ground.g * (1 - a),
                                  ink.b * a + ground.b * (1 - a), 1)
            const l1 = luminance(drawn), l2 = luminance(ground)
            return (Math.max(l1, l2) + 0.05) / (Math.min(l1, l2) + 0.05)
        }

        // The plain colour of a bright cover is darkened under the lyrics:
        // the current line and the dimmed lines around it reach 4.5:1 on it.
        function test_colourPageKeepsLyricsReadable_data() {
            return [
                { tag: "yellow", palette: ["#ffffff", "#f8e71c"] },
                { tag: "white", palette: ["#000000", "#ffffff"] },
                { tag: "light green", palette: ["#b8e986"] },
            ]
        }
        function test_colourPageKeepsLyricsReadable(data) {
            TestHost.setScreenSettings(1, true)
            const screen = makeScreen()
            compare(screen.carousel.index, 1)
            screen.carousel.palette = data.palette
            const page = findChild(screen.carousel, "colourPage")
            verify(page)
            const last = data.palette[data.palette.length - 1]
            tryVerify(() => Qt.colorEqual(page.target, NowPlaying.lyricsBackdrop(last)))
            tryVerify(() => findChild(screen, "nowPlayingLyrics") !== null)
            const view = findChild(screen, "nowPlayingLyrics").view
            const ground = page.target
            const current = contrastOver(view.focusedColor, view.highOpacity, ground)
            const dimmed = contrastOver(view.unfocusedColor, view.highOpacity - view.opacityRange, ground)
            verify(current >= 4.5, "current line " + current.toFixed(2) + " on " + ground)
            verify(dimmed >= 4.5, "next lines " + dimmed.toFixed(2) + " on " + ground)
        }

        // The animated gradient of a bright cover: the colours the gradient
        // blends are darkened as the plain colour is, so the current line
        // and the dimmed lines reach 4.5:1 on each of them and on their
        // blends.
        function test_gradientKeepsLyricsReadable_data() {
            return [
                { tag: "yellow and white", palette: ["#ffffff", "#f8e71c", "#fffde7"] },
                { tag: "light greys", palette: ["#fafafa", "#b0b0b0", "#a0a0a0"] },
                { tag: "sky and pink", palette: ["#4a90e2", "#ffc0cb", "#f5a623", "#9b9b9b"] },
                { tag: "light green", palette: ["#b8e986", "#7ed321"] },
            ]
        }
        function test_gradientKeepsLyricsReadable(data) {
            TestHost.setScreenSettings(0, true)
            const screen = makeScreen()
            compare(screen.carousel.index, 0)
            const background = findChild(screen.carousel, "nowPlayingBackground")
            verify(background)
            background.palette = data.palette
            tryVerify(() => findChild(screen, "nowPlayingLyrics") !== null)
            const view = findChild(screen, "nowPlayingLyrics").view
            const shown = background.over.colors
            compare(shown.length, 4)
            const grounds = shown.slice()
            // Blends of every pair, as the gradient mixes them between points.
            for (let i = 0; i < shown.length; ++i) {
                for (let j = i + 1; j < shown.length; ++j) {
                    for (const t of [0.25, 0.5, 0.75]) {
                        grounds.push(Qt.rgba(shown[i].r * t + shown[j].r * (1 - t), shown[i].g * t + shown[j].g * (1 - t),
                                             shown[i].b * t + shown[j].b * (1 - t), 1))
                    }
                }
            }
            for (const ground of grounds) {
                const current = contrastOver(view.focusedColor, view.highOpacity, ground)
                const dimmed = contrastOver(view.unfocusedColor, view.highOpacity - view.opacityRange, ground)
                verify(current >= 4.5, "current line " + current.toFixed(2) + " on " + ground)
                verify(dimmed >= 4.5, "next lines " + dimmed.toFixed(2) + " on " + ground)
            }
        }

        // The screen runs under the dark theme while the window's theme is
        // light: white texts and the dark theme's display style for lyrics.
        function test_darkUnderALightTheme() {
            verify(!Layouts.theme.dark)
            const screen = makeScreen()
            verify(screen.theme.dark)
            verify(Qt.colorEqual(screen.colors.text, "white"))
            tryVerify(() => findChild(screen, "nowPlayingLyrics") !== null)
            const lyrics = findChild(screen, "nowPlayingLyrics")
            verify(lyrics.theme.dark)
            verify(Qt.colorEqual(lyrics.view.focusedColor, NowPlaying.darkTheme.textTheme.displayLarge.color))
        }

        // Two taps 150 ms apart toggle full screen; 250 ms apart they do
        // not; a third tap within 200 ms of the second toggles again. (The
        // taps carry time stamps of the test's.)
        function test_doubleTap() {
            const screen = makeScreen()
            const x = screen.width / 2, y = screen.height / 4
            const t = 1000000
            TestHost.tapAt(screen.tapLayer, x, y, t)
            compare(fakeHost.requests, 0)
            TestHost.tapAt(screen.tapLayer, x, y, t + 150)
            compare(fakeHost.requests, 1)
            verify(fakeHost.fullscreen)
            TestHost.tapAt(screen.tapLayer, x, y, t + 300)
            compare(fakeHost.requests, 2)
            verify(!fakeHost.fullscreen)
            TestHost.tapAt(screen.tapLayer, x, y, t + 550)
            TestHost.tapAt(screen.tapLayer, x, y, t + 800)
            compare(fakeHost.requests, 2)
        }

        // In full screen the app bar never shows, frame after frame, while a
        // track plays and the coordinator announces its position.
        function test_appBarHiddenInFullScreen() {
            // The longest fixture (5 s): announcements for long enough even
            // when a loaded machine updates the position rarely.
            TestHost.open("E", false, true)
            const screen = makeScreen()
            verify(screen.appBar.visible)
            fakeHost.fullscreen = true
            verify(!screen.appBar.visible)
            window.samples = 0
            window.ticks = 0
            window.barSeen = false
            window.sampled = screen
            // Several announcements of the coordinator while it plays.
            tryVerify(() => window.ticks >= 5, 20000)
            window.sampled = null
            verify(window.samples > 3)
            verify(!window.barSeen)
            fakeHost.fullscreen = false
            verify(screen.appBar.visible)
            MediaPlayer.requestPause()
            tryCompare(MediaPlayer, "playing", false)
        }

        // The lyrics toggle stores its negation, and a screen opened again
        // keeps the lyrics off.
        function test_lyricsToggleIsStored() {
            const screen = makeScreen()
            verify(screen.lyrics)
            verify(screen.lyricsLayer.visible)
            mouseClick(screen.controls.lyricsButton)
            verify(!screen.lyrics)
            tryCompare(screen.lyricsLayer, "visible", false)
            tryVerify(() => TestHost.storedScreenSettings()[1] === false)
            screen.destroy()
            const again = makeScreen()
            verify(!again.lyrics)
            verify(!again.lyricsLayer.visible)
            mouseClick(again.controls.lyricsButton)
            verify(again.lyrics)
            tryCompare(again.lyricsLayer, "opacity", 1)
        }

        // A font family that is not installed: the pane still fades in, in
        // the theme's own font.
        function test_lyricsWithAFontThatIsNotInstalled() {
            TestHost.setLyricsFont("No Such Family 48")
            const pane = createTemporaryObject(lyricsComponent, window, { width: 960, height: 540 })
            compare(pane.opacity, 0)
            tryCompare(pane, "opacity", 1)
            compare(pane.fontFamily, "")
            compare(pane.view.focusedFont.family, Layouts.theme.textTheme.displayLarge.font.family)
            TestHost.setLyricsFont("")
        }

        // On the desktop the lines scale against 1920 x 1080; no lyrics give
        // no lines.
        function test_lyricsScale() {
            const pane = createTemporaryObject(lyricsComponent, window, { width: 960, height: 540 })
            tryCompare(pane.view.layout, "ready", true)
            compare(pane.view.layout.scale, 0.5)
            compare(pane.view.layout.texts.length, LyricsNotifier.lines.length)
        }

        // The settings' line heights are the view's: each row of a line is
        // its font size times its line height, measured and drawn alike.
        function test_lyricsLineHeights() {
            TestHost.setLyricsLineHeights(2.0, 1.5)
            const pane = createTemporaryObject(lyricsComponent, window, { width: 1920, height: 1080 })
            tryCompare(pane, "opacity", 1)
            compare(pane.view.focusedLineHeight, 2.0)
            compare(pane.view.unfocusedLineHeight, 1.5)
            const focused = pane.settings.focusedFontSize
            const unfocused = pane.settings.unfocusedFontSize
            pane.view.lyrics = ["one line", "another line"]
            tryVerify(() => pane.view.layout.ready && pane.view.layout.texts.length === 2
                      && pane.view.repeater.count === 2)
            compare(pane.view.layout.scale, 1)
            fuzzyCompare(pane.view.layout.focusedHeights[0], focused * 2.0, 1e-6)
            fuzzyCompare(pane.view.layout.unfocusedHeights[1], unfocused * 1.5, 1e-6)
            // The current line's text is as high as it was measured, and so
            // is the other one's.
            const current = pane.view.repeater.itemAt(0)
            const other = pane.view.repeater.itemAt(1)
            tryVerify(() => Math.abs(current.label.height - focused * 2.0) < 0.5, 5000, String(current.label.height))
            tryVerify(() => Math.abs(other.label.height - unfocused * 1.5) < 0.5, 5000, String(other.label.height))
            TestHost.setLyricsLineHeights(1.2, 1.2)
        }

        // A change stored by the settings page shows in a pane that is
        // already open.
        function test_lyricsFollowTheSettingsPage() {
            const pane = createTemporaryObject(lyricsComponent, window, { width: 1920, height: 1080 })
            tryCompare(pane, "opacity", 1)
            const focused = pane.settings.focusedFontSize
            const unfocused = pane.settings.unfocusedFontSize
            compare(pane.view.focusedFont.pixelSize, Math.round(focused))
            NowPlayingSettings.setLyricsSizes(20, 100)
            tryVerify(() => pane.view.focusedFont.pixelSize === 100 && pane.view.unfocusedFont.pixelSize === 20, 5000)
            NowPlayingSettings.setLyricsSizes(unfocused, focused)
            tryVerify(() => pane.view.focusedFont.pixelSize === Math.round(focused), 5000)
        }

        // The app bar's back control and Escape leave the screen.
        function test_leaves() {
            Router.go("/media-library/albums")
            verify(Router.push("/now-playing"))
            const screen = makeScreen()
            screen.forceActiveFocus()
            keyClick(Qt.Key_Escape)
            compare(Router.location.startsWith("/now-playing"), false)
        }

        // The screen's control-panel button opens the panel 16 above the
        // window's bottom.
        function test_controlPanelFromTheScreen() {
            Router.go("/media-library/albums")
            verify(Router.push("/now-playing"))
            const screen = makeScreen()
            mouseClick(screen.controls.controlPanelButton)
            const dialog = findChild(window.Window.window.contentItem, "nowPlayingControlPanelDialog")
            verify(dialog)
            tryCompare(dialog, "opened", true)
            tryCompare(dialog, "y", window.Window.window.height - 16 - dialog.height)
            verify(dialog.panel.theme.dark)
            dialog.close()
            tryVerify(() => findChild(window.Window.window.contentItem, "nowPlayingControlPanelDialog") === null, 5000)
            Router.pop()
        }
    }
}
