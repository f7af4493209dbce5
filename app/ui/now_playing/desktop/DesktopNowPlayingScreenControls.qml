import QtQuick
import QtQuick.Controls

import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.MediaPlayer
import Sonarell.NowPlaying
import Sonarell.Ui
import Sonarell.Utils

// The lower half of the now-playing screen: a strip of pages with the cover
// and texts of each queue item (following the queue index, not scrollable by
// the user), the seek row, and the row of transport buttons with the
// screen's toggles: add to playlist, lyrics, mute and volume, control panel,
// the background carousel's two steps and full screen. Every part binds to
// the coordinator's fields it shows.
Item {
    id: root
    objectName: "nowPlayingScreenControls"

    required property var colors
    // The theme the screen runs under.
    property var theme: Layouts.theme
    // The screen's stored background index and lyrics flag, and the number
    // of backgrounds; the buttons hand the new values to the screen.
    property int carouselIndex: 0
    property int carouselCount: 1
    property bool lyrics: true
    // The window host: {fullscreen, setIsFullscreen(enabled)}.
    property var windowHost: null
    readonly property bool fullscreen: windowHost ? windowHost.fullscreen === true : false
    // The page strip's height: 0.28 of the window's height, at most 256.
    readonly property real stripHeight: Math.max(0, Math.min(256, 0.28 * (Window.height > 0 ? Window.height : 0)))
    readonly property real iconSize: Layouts.theme.iconTheme.size > 0 ? Layouts.theme.iconTheme.size : 24

    readonly property alias strip: strip
    readonly property alias lyricsButton: lyricsButton
    readonly property alias carouselBack: carouselBack
    readonly property alias carouselForward: carouselForward
    readonly property alias fullscreenButton: fullscreenButton
    readonly property alias controlPanelButton: controlPanelButton
    readonly property alias volumeSlider: volume
    readonly property alias seekSlider: wave

    signal carouselRequested(int index)
    signal lyricsRequested(bool lyrics)

    function seekTo(value) {
        MediaPlayer.requestSeek(NowPlaying.seekTarget(value))
    }
    function stepCarousel(step) {
        root.carouselRequested(NowPlaying.carouselPage(root.carouselIndex + step, root.carouselCount))
    }

    implicitHeight: column.implicitHeight

    Column {
        id: column
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        leftPadding: 32
        rightPadding: 32
        bottomPadding: 16
        spacing: 8

        readonly property real innerWidth: width - leftPadding - rightPadding

        StatefulPageViewBuilder {
            id: strip
            objectName: "pageStrip"
            width: column.innerWidth
            height: root.stripHeight
            index: Math.max(0, MediaPlayer.index)
            itemCount: MediaPlayer.playables.count
            // A new queue resets the pages, and the pages may be laid out
            // again after the strip was placed (a size that comes later):
            // once that is done, the current item's page is shown again
            // unless the strip is sliding to it.
            function realign() {
                if (count <= 0 || width <= 0 || animating)
                    return
                shownIndex = Math.max(0, Math.min(count - 1, index))
                forceLayout()
                positionViewAtIndex(shownIndex, ListView.Beginning)
            }
            onCountChanged: Qt.callLater(realign)
            onOriginXChanged: Qt.callLater(realign)
            onWidthChanged: Qt.callLater(realign)
            itemBuilder: Component {
                Item {
                    id: page
                    // The page's item: the current one from the coordinator,
                    // the others from the queue.
                    readonly property var item: index === MediaPlayer.index ? MediaPlayer.current
                                                                           : MediaPlayer.playables.get(index)
                    readonly property string uri: item && item.uri ? item.uri : ""
                    readonly property var segments: NowPlaying.screenArtistSegments(item && item.subtitle ? item.subtitle : [],
                                                                                    item && item.description ? item.description : [])
                    readonly property string coverAddress: {
                        CoverResolver.revision
                        return uri ? CoverResolver.coverForUri(uri) : ""
                    }

                    Rectangle {
                        id: card
                        objectName: "coverCard"
                        width: page.height
                        height: page.height
                        radius: 8
                        color: "white"
                        clip: true

                        Image {
                            objectName: "coverImage"
                            anchors.fill: parent
                            anchors.margins: 0
                            asynchronous: true
                            fillMode: Image.PreserveAspectCrop
                            sourceSize.width: Math.round(page.height) * Screen.devicePixelRatio
                            sourceSize.height: Math.round(page.height) * Screen.devicePixelRatio
                            // Asked once the size is known (else it decodes at
                            // full size).
                            source: page.height > 0 ? page.coverAddress : ""
                        }
                    }

                    Column {
                        anchors.left: card.right
                        anchors.leftMargin: 24
                        anchors.right: queueButton.left
                        anchors.rightMargin: 16
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 4

                        Text {
                            objectName: "pageTitle"
                            width: parent.width
                            text: page.item && page.item.title ? page.item.title : ""
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font: Layouts.theme.textTheme.headlineMedium.font
                            color: root.colors.text
                        }
                        TappableText {
                            objectName: "pageArtists"
                            width: parent.width
                            height: implicitHeight
                            visible: page.segments.length > 0
                            segments: page.segments
                            font: Layouts.theme.textTheme.bodyMedium.font
                            color: root.colors.text
                            onActivated: (link) => LibraryNavigation.navigateToArtist(link.artist)
                        }
                        Text {
                            objectName: "pageAudioFormat"
                            width: parent.width
                            visible: NowPlaying.nowPlayingAudioFormat
                            text: MediaPlayer.audioFormatLabel
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font: Layouts.theme.textTheme.bodyLarge.font
                            color: root.colors.text
                        }
                    }

                    // The queue, on a small round button of the accent colour.
                    Item {
                        id: queueButton
                        objectName: "pageQueueButton"
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        width: 40
                        height: 40

                        Rectangle {
                            anchors.fill: parent
                            radius: width / 2
                            color: root.colors.accent
                            opacity: queueArea.pressed ? 0.8 : 1
                        }
                        Text {
                            anchors.centerIn: parent
                            text: "queue_music"
                            textFormat: Text.PlainText
                            color: root.colors.onAccent
                            font.family: "Material Icons"
                            font.pixelSize: 20
                        }
                        MouseArea {
                            id: queueArea
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: DesktopNowPlayingPlaylist.show(queueButton)
                        }
                        ToolTip.visible: queueArea.containsMouse
                        ToolTip.text: Localization.PLAYLIST
                        ToolTip.delay: 500
                    }
                }
            }
        }

        Row {
            objectName: "seekRow"
            width: column.innerWidth
            spacing: 8

            TimeLabel {
                id: positionLabel
                objectName: "positionLabel"
                anchors.verticalCenter: parent.verticalCenter
                colors: root.colors
                milliseconds: MediaPlayer.position
            }
            MaterialWaveSlider {
                id: wave
                objectName: "waveSeekSlider"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, parent.width - positionLabel.width - durationLabel.width - 2 * parent.spacing)
                enabled: MediaPlayer.duration > 0
                max: Math.max(0, MediaPlayer.duration)
                value: Math.max(0, Math.min(MediaPlayer.position, MediaPlayer.duration))
                paused: !MediaPlayer.playing
                activeColor: root.colors.sliderActive
                thumbColor: root.colors.sliderActive
                inactiveColor: root.colors.sliderInactive
                onChanged: (position) => root.seekTo(position)
            }
            TimeLabel {
                id: durationLabel
                objectName: "durationLabel"
                anchors.verticalCenter: parent.verticalCenter
                colors: root.colors
                milliseconds: MediaPlayer.duration
            }
        }

        Item {
            width: column.innerWidth
            height: buttons.implicitHeight

            Row {
                id: buttons
                objectName: "buttonRow"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4

                PlaybackIconButton {
                    objectName: "previousButton"
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "skip_previous"
                    color: MediaPlayer.isFirst ? root.colors.onBackgroundDisabled : root.colors.onBackground
                    tooltip: Localization.PREVIOUS
                    onClicked: MediaPlayer.requestPrevious()
                }
                Item {
                    objectName: "playButton"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 40
                    height: 40

                    Rectangle {
                        anchors.centerIn: parent
                        width: 40
                        height: 40
                        radius: 20
                        color: root.colors.onBackground
                        opacity: playArea.pressed ? 0.2 : playArea.containsMouse ? 0.08 : 0
                    }
                    StatefulAnimatedIcon {
                        anchors.centerIn: parent
                        active: MediaPlayer.playing
                        size: 24
                        color: root.colors.onBackground
                        curve: Easing.InOutQuad
                        duration: 200
                    }
                    MouseArea {
                        id: playArea
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: MediaPlayer.requestPlayOrPause()
                    }
                    ToolTip.visible: playArea.containsMouse
                    ToolTip.text: MediaPlayer.playing ? Localization.PAUSE : Localization.PLAY
                    ToolTip.delay: 500
                }
                PlaybackIconButton {
                    objectName: "nextButton"
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "skip_next"
                    color: MediaPlayer.isLast ? root.colors.onBackgroundDisabled : root.colors.onBackground
                    tooltip: Localization.NEXT
                    onClicked: MediaPlayer.requestNext()
                }
                PlaybackIconButton {
                    objectName: "shuffleButton"
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "shuffle"
                    iconSize: root.iconSize * 0.8
                    color: MediaPlayer.shuffle ? root.colors.onBackground : root.colors.onBackgroundDisabled
                    tooltip: Localization.SHUFFLE
                    onClicked: MediaPlayer.requestShuffleOrUnshuffle()
                }
                PlaybackIconButton {
                    objectName: "loopButton"
                    anchors.verticalCenter: parent.verticalCenter
                    icon: MediaPlayer.loop === MediaPlayer.LoopOne ? "repeat_one" : "repeat"
                    iconSize: root.iconSize * 0.8
                    color: MediaPlayer.loop === MediaPlayer.LoopOff ? root.colors.onBackgroundDisabled : root.colors.onBackground
                    tooltip: Localization.REPEAT
                    onClicked: MediaPlayer.requestSetLoop(NowPlaying.nextLoop(MediaPlayer.loop))
                }
                PlaybackIconButton {
                    objectName: "addToPlaylistButton"
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "add"
                    color: root.colors.onBackground
                    tooltip: Localization.ADD_TO_PLAYLIST
                    enabled: MediaPlayer.hasCurrent
                    onClicked: NowPlaying.addToPlaylist(MediaPlayer.current)
                }
                PlaybackIconButton {
                    id: lyricsButton
                    objectName: "lyricsButton"
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "text_format"
                    color: root.lyrics ? root.colors.onBackground : root.colors.onBackgroundDisabled
                    tooltip: root.lyrics ? Localization.HIDE_LYRICS : Localization.SHOW_LYRICS
                    // The negation of the stored setting, not of the screen's copy.
                    onClicked: root.lyricsRequested(!NowPlaying.storedLyrics())
                }
                PlaybackIconButton {
                    objectName: "muteButton"
                    anchors.verticalCenter: parent.verticalCenter
                    icon: NowPlaying.volumeIcon(MediaPlayer.volume)
                    iconSize: 20
                    color: root.colors.onBackground
                    tooltip: MediaPlayer.volume === 0 ? Localization.UNMUTE : Localization.MUTE
                    onClicked: MediaPlayer.requestMuteOrUnmute()
                }
                ScrollableSlider {
                    id: volume
                    objectName: "volumeSlider"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 108
                    min: 0
                    max: 100
                    value: Math.max(0, Math.min(100, MediaPlayer.volume))
                    sliderTheme: root.colors.sliderTheme
                    onChanged: (value) => MediaPlayer.requestSetVolume(value)
                    onScrollUp: MediaPlayer.requestSetVolume(Math.max(0, Math.min(100, MediaPlayer.volume + 5)))
                    onScrollDown: MediaPlayer.requestSetVolume(Math.max(0, Math.min(100, MediaPlayer.volume - 5)))
                }
                PlaybackIconButton {
                    id: controlPanelButton
                    objectName: "controlPanelButton"
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "more_horiz"
                    iconSize: 20
                    color: root.colors.onBackground
                    tooltip: Localization.CONTROL_PANEL
                    onClicked: NowPlayingControlPanel.show(controlPanelButton, root.theme)
                }
            }

            Row {
                objectName: "screenRow"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4

                PlaybackIconButton {
                    id: carouselBack
                    objectName: "carouselBackButton"
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "chevron_left"
                    color: root.colors.onBackground
                    tooltip: Localization.PREVIOUS
                    onClicked: root.stepCarousel(-1)
                }
                PlaybackIconButton {
                    id: carouselForward
                    objectName: "carouselForwardButton"
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "chevron_right"
                    color: root.colors.onBackground
                    tooltip: Localization.NEXT
                    onClicked: root.stepCarousel(1)
                }
                PlaybackIconButton {
                    id: fullscreenButton
                    objectName: "fullscreenButton"
                    anchors.verticalCenter: parent.verticalCenter
                    icon: root.fullscreen ? "fullscreen_exit" : "fullscreen"
                    color: root.colors.onBackground
                    tooltip: root.fullscreen ? Localization.EXIT_FULLSCREEN : Localization.FULLSCREEN
                    onClicked: if (root.windowHost) root.windowHost.setIsFullscreen(!root.fullscreen)
                }
            }
        }
    }
}
