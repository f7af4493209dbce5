import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects

import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.MediaPlayer
import Sonarell.NowPlaying
import Sonarell.State
import Sonarell.Ui
import Sonarell.Utils

// The shape both mobile now-playing bars share: a mini player strip at the
// foot of the window (cover, title, artists, play/pause, a thin progress
// line) that grows to a full-window now-playing view (covers, details,
// controls and an app bar), and, while it is fully grown, the queue in a
// sliding panel under the controls. The Material 2 and Material 3 bars set
// `material3` and register in their slot of NowPlayingMobileNotifier.
//
// Every height is computed live from the window and the measured blocks, so
// a resize or a setting that adds a line moves the panel with it.
Item {
    id: root

    property bool material3: false
    // The mini player's fraction: 0 collapsed, 1 grown.
    readonly property real percentage: mini.percentage
    // True while the lyrics screen opened from the app bar is shown.
    property bool lyricsOpen: false
    readonly property bool maximized: !lyricsOpen && percentage === 1
    readonly property bool slidingUpPanelOpened: panelLoader.item ? panelLoader.item.isPanelOpen : false

    readonly property real barHeight: NowPlaying.barHeight(Layouts.theme)
    readonly property var colors: NowPlaying.mobileBarColors(Layouts.theme, NowPlayingColorPaletteNotifier.palette,
                                                             root.material3)
    readonly property bool empty: MediaPlayer.playables.count === 0
    readonly property real insetTop: WindowInsets.top
    readonly property real insetBottom: WindowInsets.bottom
    readonly property real usableHeight: Math.max(0, height - insetTop - insetBottom)
    // Material 2: the page view's height, the width within 3/5 of the
    // usable height; Material 3: the carousel's, 7/9 of the width within
    // 2/5 of it.
    readonly property real pageViewHeight: Math.max(0, Math.min(width, usableHeight * 3 / 5))
    readonly property real carouselHeight: Math.max(0, Math.min(width * 7 / 9, usableHeight * 2 / 5))
    readonly property real detailsHeight: grownView.item ? grownView.item.detailsHeight : 0
    readonly property real controlsHeight: grownView.item ? grownView.item.controlsHeight : 0
    readonly property real slidingUpPanelMaxHeight: height - (insetTop + 16 + 40 + 16)
    readonly property real slidingUpPanelMinHeight: SheetRules.panelMinimumHeight(
        material3 ? height - (insetTop + 56 + carouselHeight + detailsHeight + controlsHeight)
                  : height - (pageViewHeight + detailsHeight + controlsHeight))
    readonly property bool panelBuildable: SheetRules.panelBuildable(slidingUpPanelMinHeight, slidingUpPanelMaxHeight)
    readonly property color slidingUpPanelColor: material3
        ? NowPlaying.surfaceTintAt(Layouts.theme.colorScheme.surface,
                                   Rendering.colorOr(Layouts.theme.colorScheme.surfaceTint,
                                                     Layouts.theme.colorScheme.primary), 3)
        : Layouts.theme.cardColor
    // Read again whenever a cover is resolved.
    readonly property string coverAddress: CoverResolver.revision >= 0 && MediaPlayer.hasCurrent && MediaPlayer.current.uri
        ? CoverResolver.coverForUri(MediaPlayer.current.uri) : ""
    readonly property int slowDuration: Layouts.theme.hasAnimationDuration ? Layouts.theme.animationDuration.slow : 0

    readonly property alias miniPlayer: mini
    readonly property alias panel: panelLoader
    readonly property alias strip: strip
    readonly property alias movingCover: movingCover
    readonly property alias progressLine: progressLine

    function maximizeNowPlayingBar() { mini.animateToHeight("max") }
    function minimizeNowPlayingBar() { mini.animateToHeight("min") }
    function closeSlidingUpPanel() { if (panelLoader.item) panelLoader.item.close() }

    // The lyrics button: the full-screen lyrics until their route is popped.
    function openLyrics() {
        if (Router.push("/now-playing-lyrics"))
            lyricsOpen = true
    }
    Connections {
        target: Router
        enabled: root.lyricsOpen
        function onChanged() {
            const pages = Router.rootPages
            for (let i = 0; i < pages.length; ++i) {
                if (pages[i].path === "/now-playing-lyrics")
                    return
            }
            root.lyricsOpen = false
        }
    }

    function cover(uri, revision) {
        return uri && revision >= 0 ? CoverResolver.coverForUri(uri) : ""
    }
    // Counts the new queues. The cover pages and the carousel's items keep
    // their views when a new queue comes (the same index then stands for
    // another item): their pictures read this so that they follow it.
    property int queueRevision: 0
    Connections {
        target: MediaPlayer
        function onPlayablesChanged() { root.queueRevision += 1 }
    }
    // The picture of the queue item at index, for the pages and the carousel.
    function coverAt(index, queueRevision, coverRevision) {
        if (index < 0 || index >= MediaPlayer.playables.count || queueRevision < 0)
            return ""
        return cover(MediaPlayer.playables.get(index).uri, coverRevision)
    }

    // After each change of the fraction: a collapsed bar closes its queue
    // panel, and the library's bottom navigation fades out by half way.
    onPercentageChanged: {
        if (percentage === 0)
            closeSlidingUpPanel()
        NowPlayingMobileNotifier.setBottomNavigationBarVisibility(Math.max(0, Math.min(1, 1 - 2 * percentage)))
        navigationTimer.restart()
    }
    Timer {
        id: navigationTimer
        interval: 100
        onTriggered: NowPlayingMobileNotifier.setBottomNavigationBarVisibility(
                         Math.max(0, Math.min(1, 1 - 2 * root.percentage)))
    }

    visible: !empty

    // Under the sheet, as large as the part of it shown: every press, hover
    // and wheel turn over the bar or the grown view that nothing in it takes
    // ends here, so the library under it neither scrolls nor shows its
    // tooltips. The sheet's own tap and drag still see the presses (they
    // watch them before this area takes them, and may take a drag over).
    MouseArea {
        objectName: "barInputShield"
        enabled: !root.empty
        y: root.height - mini.shownHeight
        width: root.width
        height: mini.shownHeight
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onWheel: (wheel) => { wheel.accepted = true }
    }

    MiniPlayer {
        id: mini
        objectName: "mobileMiniPlayer"
        minHeight: root.barHeight
        maxHeight: root.height
        elevation: 8
        enabled: !root.empty
        color: "transparent"
        // The queue panel over the grown view keeps its own drags.
        dragEnabled: !(panelLoader.item && panelLoader.item.pointerActive)

        // 1. The fill.
        Rectangle {
            objectName: "barFill"
            anchors.fill: parent
            color: root.material3
                   ? Rendering.colorOr(Layouts.theme.navigationBar.backgroundColor, "transparent")
                   : Layouts.lerpColor(Layouts.theme.colorScheme.surface, Layouts.theme.scaffoldBackgroundColor,
                                       mini.percentage)
        }
        // 2. Material 2: the cover's colour spreading over the grown view.
        Loader {
            anchors.fill: parent
            active: !root.material3 && mini.percentage > 0.5
            opacity: Math.max(0, Math.min(1, (mini.percentage - 0.5) / 0.5))
            sourceComponent: RippleSurface {
                objectName: "barRipple"
                color: root.colors.background
            }
        }
        // Material 3: the grown view lies under the moving cover.
        Loader {
            id: grownViewM3
            anchors.fill: parent
            active: root.material3
            visible: mini.percentage > 0.5
            opacity: Math.max(0, Math.min(1, (mini.percentage - 0.5) / 0.5))
            sourceComponent: grownComponent
        }
        // 3. The strip: the moving cover and the collapsed details.
        Item {
            id: strip
            objectName: "barStrip"
            width: parent.width
            height: root.barHeight

            Item {
                id: movingCover
                objectName: "movingCover"
                readonly property real p: mini.percentage
                // Material 3: insets that bring it onto the carousel's lead.
                readonly property real sideInset: root.material3 ? p * (root.width / 9 + 4) : 0
                readonly property real topInset: root.material3 ? p * (root.insetTop + 56) : 0
                readonly property real coverWidth: root.material3
                    ? root.barHeight + (root.width * 7 / 9 - 8 - root.barHeight) * p
                    : root.barHeight + (root.width - root.barHeight) * p
                readonly property real coverHeight: root.barHeight
                    + ((root.material3 ? root.carouselHeight : root.pageViewHeight) - root.barHeight) * p
                readonly property real radius: root.material3 ? 28 * p : 0
                x: sideInset
                y: topInset
                width: coverWidth
                height: coverHeight
                opacity: p === 1 ? 0 : 1
                enabled: false

                Rectangle {
                    anchors.fill: parent
                    radius: movingCover.radius
                    color: Layouts.withOpacity(Layouts.theme.colorScheme.onSurface, 0.12)
                    visible: movingImage.status !== Image.Ready
                    Text {
                        anchors.centerIn: parent
                        text: "album"
                        color: Layouts.withOpacity(Layouts.theme.colorScheme.onSurface, 0.38)
                        font.family: "Material Icons"
                        font.pixelSize: Math.min(parent.width, parent.height) * 0.6
                    }
                }
                Item {
                    id: movingClip
                    anchors.fill: parent
                    readonly property bool masked: movingCover.radius > 0.5
                                                   && GraphicsInfo.api !== GraphicsInfo.Software
                                                   && GraphicsInfo.api !== GraphicsInfo.Unknown
                    layer.enabled: masked && width > 0 && height > 0
                    layer.effect: OpacityMask {
                        maskSource: Rectangle {
                            width: movingClip.width
                            height: movingClip.height
                            radius: movingCover.radius
                        }
                    }
                    clip: true
                    Image {
                        id: movingImage
                        objectName: "movingCoverImage"
                        anchors.fill: parent
                        asynchronous: true
                        fillMode: Image.PreserveAspectCrop
                        // Decoded once at the grown size; never follows the
                        // animated size.
                        sourceSize.width: Math.round(root.width)
                        sourceSize.height: Math.round(root.width)
                        // Asked once the size is known (else it decodes at
                        // full size).
                        source: root.width > 0 ? root.coverAddress : ""
                    }
                }
            }

            Item {
                objectName: "collapsedDetails"
                x: root.barHeight
                width: Math.max(0, parent.width - root.barHeight)
                height: parent.height
                visible: mini.percentage <= 0.2
                opacity: Math.max(0, Math.min(1, 1 - mini.percentage / 0.2))

                Column {
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(0, parent.width - 12 - 12 - playPause.width - 8)
                    Text {
                        objectName: "stripTitle"
                        width: parent.width
                        text: MediaPlayer.current.title ?? ""
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font: Layouts.theme.textTheme.titleSmall.font
                        color: Layouts.theme.colorScheme.onSurface
                    }
                    Text {
                        objectName: "stripArtists"
                        width: parent.width
                        text: NowPlaying.artistSegments(MediaPlayer.current.subtitle ?? [], true)
                              .map(segment => segment.text).join(", ")
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font: Layouts.theme.textTheme.bodySmall.font
                        color: Rendering.colorOr(Layouts.theme.colorScheme.onSurfaceVariant,
                                                 Layouts.theme.colorScheme.onSurface)
                    }
                }
                PlaybackIconButton {
                    id: playPause
                    objectName: "stripPlayButton"
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    icon: ""
                    color: Layouts.theme.colorScheme.onSurface
                    tooltip: MediaPlayer.playing ? Localization.PAUSE : Localization.PLAY
                    onClicked: MediaPlayer.requestPlayOrPause()
                    StatefulAnimatedIcon {
                        anchors.centerIn: parent
                        active: MediaPlayer.playing
                        size: 24
                        color: Layouts.theme.colorScheme.onSurface
                        curve: Easing.InOutQuad
                        duration: 200
                    }
                }
            }
        }
        // 4. Material 2: the grown view over the strip.
        Loader {
            id: grownViewM2
            anchors.fill: parent
            active: !root.material3
            visible: mini.percentage > 0.5
            opacity: Math.max(0, Math.min(1, (mini.percentage - 0.5) / 0.5))
            sourceComponent: grownComponent
        }
        // 5. The divider along the bottom edge and 6. the progress line
        // along the top, while the bar is mostly collapsed.
        Rectangle {
            objectName: "barDivider"
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            visible: mini.percentage < 0.5
            opacity: Math.max(0, Math.min(1, 1 - mini.percentage / 0.5))
            color: Layouts.theme.dividerColor
        }
        Item {
            id: progressLine
            objectName: "progressLine"
            width: parent.width
            height: 2
            visible: mini.percentage < 0.5
            opacity: Math.max(0, Math.min(1, 1 - mini.percentage / 0.5))
            readonly property color active: Rendering.colorOr(root.colors.sliderActive, Layouts.theme.colorScheme.primary)
            readonly property real fraction: MediaPlayer.duration > 0 && MediaPlayer.position > 0
                ? Math.max(0, Math.min(MediaPlayer.duration, MediaPlayer.position)) / MediaPlayer.duration : 0
            Rectangle {
                anchors.fill: parent
                color: Layouts.withOpacity(progressLine.active, 0.2)
            }
            Rectangle {
                objectName: "progressValue"
                // In whole pixels: a tick that moves it less changes nothing.
                width: Math.round(parent.width * progressLine.fraction)
                height: parent.height
                color: progressLine.active
            }
        }
    }

    // The grown view: Material 2 a page view of covers under the app bar,
    // Material 3 the app bar over a carousel; then the details and the
    // controls, measured live.
    Component {
        id: grownComponent
        Item {
            id: grownItem
            readonly property real detailsHeight: details.implicitHeight
            readonly property real controlsHeight: controls.implicitHeight
            readonly property alias appBar: appBar
            readonly property alias details: details
            readonly property alias controls: controls
            readonly property var carousel: carouselLoader.item

            Rectangle {
                anchors.fill: parent
                visible: root.material3
                color: Layouts.theme.scaffoldBackgroundColor
            }

            Column {
                width: parent.width

                // Material 2: the page view with the app bar over it.
                Item {
                    width: parent.width
                    height: root.material3 ? appBarM3Room.height : root.pageViewHeight
                    Item {
                        id: appBarM3Room
                        width: parent.width
                        height: root.material3 ? root.insetTop + 56 : 0
                    }
                    Loader {
                        active: !root.material3
                        width: parent.width
                        height: root.pageViewHeight
                        sourceComponent: StatefulPageViewBuilder {
                            objectName: "coverPages"
                            index: MediaPlayer.index
                            itemCount: MediaPlayer.playables.count
                            itemBuilder: Component {
                                Image {
                                    objectName: "coverPageImage"
                                    readonly property int pageIndex: parent ? parent.index : -1
                                    asynchronous: true
                                    fillMode: Image.PreserveAspectCrop
                                    sourceSize.width: Math.round(root.width)
                                    sourceSize.height: Math.round(root.width)
                                    source: root.width > 0 ? root.coverAt(pageIndex, root.queueRevision, CoverResolver.revision) : ""
                                    opacity: mini.percentage === 1 ? 1 : 0
                                    Behavior on opacity {
                                        enabled: parent && parent.index !== MediaPlayer.index && root.slowDuration > 0
                                        NumberAnimation { duration: root.slowDuration; easing.type: Easing.InOutQuad }
                                    }
                                }
                            }
                        }
                    }
                    Rectangle {
                        visible: !root.material3
                        width: parent.width
                        height: root.pageViewHeight / 2
                        gradient: Gradient {
                            GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 66 / 255) }
                            GradientStop { position: 1; color: "transparent" }
                        }
                    }
                    MobileNowPlayingAppBar {
                        id: appBar
                        width: parent.width
                        height: implicitHeight
                        bar: root
                        iconColor: root.material3 ? Layouts.theme.iconTheme.color : "white"
                    }
                }
                // Material 3: the carousel.
                Loader {
                    id: carouselLoader
                    active: root.material3
                    width: parent.width
                    height: active ? root.carouselHeight : 0
                    sourceComponent: StatefulCarouselViewBuilder {
                        objectName: "coverCarousel"
                        index: MediaPlayer.index
                        itemCount: MediaPlayer.playables.count
                        itemBuilder: Component {
                            Image {
                                objectName: "carouselCoverImage"
                                readonly property int itemIndex: parent ? parent.index : -1
                                asynchronous: true
                                fillMode: Image.PreserveAspectCrop
                                sourceSize.width: Math.round(root.width)
                                sourceSize.height: Math.round(root.width)
                                source: root.width > 0 ? root.coverAt(itemIndex, root.queueRevision, CoverResolver.revision) : ""
                                opacity: mini.percentage === 1 ? 1 : 0
                                Behavior on opacity {
                                    enabled: itemIndex !== MediaPlayer.index && root.slowDuration > 0
                                    NumberAnimation { duration: root.slowDuration; easing.type: Easing.InOutQuad }
                                }
                            }
                        }
                        onTapped: (index) => { if (index !== MediaPlayer.index) MediaPlayer.requestJump(index) }
                    }
                }
                MobileNowPlayingDetails {
                    id: details
                    width: parent.width
                    material3: root.material3
                    colors: root.colors
                }
                Loader {
                    id: controls
                    width: parent.width
                    sourceComponent: root.material3 ? m3Controls : m2Controls
                }
            }
        }
    }
    Component {
        id: m2Controls
        M2Controls { colors: root.colors }
    }
    Component {
        id: m3Controls
        M3Controls { colors: root.colors }
    }
    readonly property var grownView: root.material3 ? grownViewM3 : grownViewM2

    // The queue: a sliding panel under the controls while the bar is fully
    // grown (none while an on-screen keyboard is up, and none when the
    // controls leave it no room to move).
    Loader {
        id: panelLoader
        objectName: "queuePanelLoader"
        anchors.fill: parent
        readonly property bool wanted: mini.percentage === 1 && root.panelBuildable && !Qt.inputMethod.visible
        active: wanted || opacity > 0
        // A panel that fades out takes no input.
        enabled: wanted
        opacity: wanted ? 1 : 0
        Behavior on opacity {
            enabled: root.slowDuration > 0
            NumberAnimation { duration: root.slowDuration; easing.type: Easing.InOutQuad }
        }
        sourceComponent: SlidingUpPanel {
            objectName: "queuePanel"
            minHeight: root.slidingUpPanelMinHeight
            maxHeight: Math.max(root.slidingUpPanelMinHeight, root.slidingUpPanelMaxHeight)
            radius: Layouts.theme.card.radius
            color: root.slidingUpPanelColor
            margin: 16
            backdropColor: "black"
            backdropOpacity: 0.5
            jumpOffset: (list) => SheetRules.panelJumpOffset(MediaPlayer.index, MediaPlayer.mixOffset, 73,
                                                              list.contentHeight, list.height)
            panelContent: Component {
                MobileQueueList {
                    start: 0
                    scrollable: true
                    color: root.slidingUpPanelColor
                    radius: Layouts.theme.card.radius
                }
            }
            collapsedContent: Component {
                MobileQueueList {
                    start: MediaPlayer.index + 1
                    scrollable: false
                    color: root.slidingUpPanelColor
                    radius: Layouts.theme.card.radius
                }
            }
        }
    }
}
