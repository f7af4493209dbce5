import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.MediaPlayer
import Sonarell.NowPlaying
import Sonarell.State
import Sonarell.Ui
import Sonarell.Utils
import Sonarell.Window

// The full-window now-playing screen, under the application's dark theme
// whatever the theme mode. Bottom to top: the background carousel, a 20 %
// black veil, a gradient that darkens the top and the bottom, the lyrics
// (cross-fading in and out with the lyrics toggle), a tap layer where a
// double tap toggles full screen, the screen's controls at the bottom and,
// unless the window is full screen, the app bar with the way back.
//
// The background index and the lyrics flag are read from the settings when
// the screen opens; the controls change them through the setters, which
// store them too.
Item {
    id: root
    objectName: "desktopNowPlayingScreen"

    // The route page (from the router): when it leaves the stack, full
    // screen ends with it.
    property var page: null
    // The window host: {fullscreen, setIsFullscreen(enabled)}.
    property var windowHost: Framewright
    readonly property bool fullscreen: windowHost ? windowHost.fullscreen === true : false
    readonly property var theme: NowPlaying.darkTheme ? NowPlaying.darkTheme : Layouts.theme
    readonly property var colors: NowPlaying.screenColors(root.theme)
    readonly property int medium: Layouts.theme.hasAnimationDuration ? Layouts.theme.animationDuration.medium : 0

    property int carouselIndex: NowPlaying.storedCarousel()
    property bool lyrics: NowPlaying.storedLyrics()
    readonly property int carouselCount: carousel.count

    readonly property alias carousel: carousel
    readonly property alias lyricsLayer: lyricsLayer
    readonly property alias controls: controls
    readonly property alias appBar: appBar
    readonly property alias tapLayer: tapLayer

    function setDesktopNowPlayingCarousel(index) {
        carouselIndex = index
        NowPlaying.storeCarousel(index)
    }
    function setDesktopNowPlayingLyrics(value) {
        lyrics = value
        NowPlaying.storeLyrics(value)
    }
    function toggleFullscreen() {
        if (windowHost)
            windowHost.setIsFullscreen(!fullscreen)
    }
    // Full screen belongs to this screen: leaving it (Escape, the back
    // button, a shortcut to a tab, a link) gives the window back as it was
    // before, maximised or normal; nothing else in the program leaves it.
    function leaveFullscreen() {
        if (windowHost && fullscreen)
            windowHost.setIsFullscreen(false)
    }
    Connections {
        target: root.page
        ignoreUnknownSignals: true
        function onFinished() { root.leaveFullscreen() }
    }
    Component.onDestruction: leaveFullscreen()

    Material.theme: theme.dark ? Material.Dark : Material.Light
    // The pictures read these: the screen is never drawn over another.
    clip: true

    // Escape leaves the screen (an open dialog closes first).
    focus: true
    Keys.onEscapePressed: (event) => { event.accepted = event.modifiers === Qt.NoModifier && Router.pop() }

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    DesktopNowPlayingScreenCarousel {
        id: carousel
        anchors.fill: parent
        carouselIndex: root.carouselIndex
    }

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.2)
    }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: Qt.rgba(0, 0, 0, 0.2) }
            GradientStop { position: 0.2; color: "transparent" }
            GradientStop { position: 0.5; color: "transparent" }
            GradientStop { position: 0.8; color: Qt.rgba(0, 0, 0, 0.2) }
            GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.2) }
        }
    }

    // The lyrics while the toggle is on; the pane is made when they show and
    // dropped once they have faded out.
    Item {
        id: lyricsLayer
        objectName: "lyricsLayer"
        anchors.fill: parent
        opacity: root.lyrics ? 1 : 0
        visible: opacity > 0
        Behavior on opacity {
            enabled: root.medium > 0
            NumberAnimation { duration: root.medium; easing.type: Easing.InOutQuad }
        }

        Loader {
            id: lyricsLoader
            anchors.fill: parent
            active: lyricsLayer.visible
            sourceComponent: NowPlayingLyrics {
                theme: root.theme
                // The lines pass below the app bar and its back arrow.
                clearTop: appBar.visible ? appBar.height : 0
            }
        }
    }

    Item {
        id: tapLayer
        objectName: "tapLayer"
        anchors.fill: parent

        DoubleTap {
            id: doubleTap
        }
        TapHandler {
            onTapped: (eventPoint) => {
                if (doubleTap.tap(eventPoint.timestamp))
                    root.toggleFullscreen()
            }
        }
    }

    DesktopNowPlayingScreenControls {
        id: controls
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: implicitHeight
        colors: root.colors
        theme: root.theme
        carouselIndex: root.carouselIndex
        carouselCount: root.carouselCount
        lyrics: root.lyrics
        windowHost: root.windowHost
        onCarouselRequested: (index) => root.setDesktopNowPlayingCarousel(index)
        onLyricsRequested: (value) => root.setDesktopNowPlayingLyrics(value)
    }

    DesktopAppBar {
        id: appBar
        objectName: "nowPlayingAppBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        visible: !root.fullscreen
        theme: root.theme
        caption: "Sonarell Music"
        color: "transparent"
        back: true
        elevation: 0
        titleStyle: ({ color: root.colors.text })
    }
}
