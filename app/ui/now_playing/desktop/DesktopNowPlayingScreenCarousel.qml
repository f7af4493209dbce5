import QtQuick

import Sonarell.Layouts
import Sonarell.NowPlaying
import Sonarell.State
import Sonarell.Utils

// The backgrounds of the now-playing screen, one page each: the animated
// gradient of the cover's colours, a plain colour of the cover, the two
// pictures of the program and the user's own pictures (NowPlayingVisuals).
// It shows the page of `carouselIndex` modulo the number of backgrounds and
// slides to a new one when the index changes. Pictures fill the page,
// cropped, unfiltered, decoded at the window's size.
StatefulPageViewBuilder {
    id: root
    objectName: "nowPlayingScreenCarousel"

    property int carouselIndex: 0
    // The cover's colours (the palette notifier's).
    property var palette: NowPlayingColorPaletteNotifier.palette
    readonly property var assets: NowPlayingVisualsNotifier.assetVisuals
    readonly property var files: NowPlayingVisualsNotifier.userVisuals
    readonly property int count: NowPlaying.carouselItemCount(assets.length, files.length)
    // The size pictures are decoded at, taken once.
    property size decodeSize: Qt.size(Math.max(1, Window.width || 1920), Math.max(1, Window.height || 1080))

    index: NowPlaying.carouselPage(carouselIndex, count)
    itemCount: count
    itemBuilder: Component {
        Loader {
            readonly property var shown: NowPlaying.carouselPageOf(index, root.assets.length, root.files.length)
            sourceComponent: shown.kind === "gradient" ? gradientPage
                           : shown.kind === "colour" ? colourPage
                           : shown.kind === "asset" || shown.kind === "file" ? picturePage : null
        }
    }

    Component {
        id: gradientPage
        NowPlayingBackground {}
    }

    // The palette's last colour, black without a palette, darkened until
    // the lyrics over it stay readable; a new palette fades its colour in
    // over the theme's slow duration above the old one, which stays opaque
    // until the new one covers it.
    Component {
        id: colourPage
        Item {
            id: colour
            objectName: "colourPage"
            readonly property var palette: root.palette
            readonly property color target: NowPlaying.lyricsBackdrop(palette && palette.length > 0
                                                                      ? palette[palette.length - 1] : "black")
            readonly property int slow: Layouts.theme.hasAnimationDuration ? Layouts.theme.animationDuration.slow : 0
            readonly property alias shownColor: top.color

            onTargetChanged: {
                if (Qt.colorEqual(target, top.color))
                    return
                colourFade.stop()
                bottom.color = top.color
                top.color = target
                if (slow > 0) {
                    top.opacity = 0
                    colourFade.duration = slow
                    colourFade.start()
                } else {
                    top.opacity = 1
                }
            }
            Component.onCompleted: {
                bottom.color = target
                top.color = target
            }

            Rectangle {
                id: bottom
                anchors.fill: parent
                visible: colourFade.running
            }
            Rectangle {
                id: top
                objectName: "colourSurface"
                anchors.fill: parent
            }
            NumberAnimation {
                id: colourFade
                target: top
                property: "opacity"
                to: 1
                easing.type: Easing.InOutQuad
            }
        }
    }

    Component {
        id: picturePage
        Image {
            objectName: "picturePage"
            source: shown.kind === "asset" ? NowPlaying.visualUrl(root.assets[shown.position], true)
                                           : NowPlaying.visualUrl(root.files[shown.position], false)
            asynchronous: true
            fillMode: Image.PreserveAspectCrop
            smooth: false
            sourceSize: root.decodeSize
        }
    }
}
