import QtQuick

import Sonarell.Layouts
import Sonarell.NowPlaying
import Sonarell.State
import Sonarell.Utils

// The synchronised lyrics of the item playing now (LyricsNotifier) in the
// user's font, sizes, line heights and alignment; a change stored by the
// settings page shows at once. The pane stays transparent until its font
// has been dealt with, right after its first frame, then fades in over the
// theme's fast duration. A font that is not installed leaves the theme's own.
// `theme` gives the display style and its colour (the screens pass their
// dark theme). `clearTop` is the height of the controls the screen lays over
// the pane's top (a back arrow, a close button): lines fade out before it
// and are not drawn under them, nor cut at the top edge.
Item {
    id: root
    objectName: "nowPlayingLyrics"

    property var theme: Layouts.theme
    property real clearTop: 0
    // Absent (undefined) until the font has been dealt with; then a family,
    // or the empty text for the theme's own.
    property var fontFamily: undefined
    readonly property var settings: NowPlaying.lyricsViewSettings
    readonly property string wantedFamily: settings.fontFamily
    readonly property bool mobile: Rendering.isMobile
    readonly property int fast: Layouts.theme.hasAnimationDuration ? Layouts.theme.animationDuration.fast : 0
    readonly property var style: theme.textTheme.displayLarge
    readonly property alias view: view

    // The display style at a size, in the loaded family (a blank one keeps
    // the style's own).
    function styledFont(size) {
        const family = typeof root.fontFamily === "string" && root.fontFamily.length > 0 ? root.fontFamily
                                                                                         : style.font.family
        return Qt.font({ family: family, pixelSize: Math.max(1, Math.round(size)),
                         weight: style.font.weight, italic: style.font.italic })
    }

    opacity: fontFamily === undefined ? 0 : 1
    Behavior on opacity {
        enabled: root.fast > 0
        NumberAnimation { duration: root.fast; easing.type: Easing.InOutQuad }
    }

    // The font is looked up after the first frame, and again when the
    // setting changes.
    Timer {
        interval: 0
        running: true
        onTriggered: {
            const wanted = root.settings.fontFamily
            root.fontFamily = wanted && wanted.length > 0 ? NowPlaying.loadFontFamily(wanted) : ""
        }
    }
    onWantedFamilyChanged: {
        if (fontFamily === undefined)
            return
        const wanted = root.settings.fontFamily
        root.fontFamily = wanted && wanted.length > 0 ? NowPlaying.loadFontFamily(wanted) : ""
    }

    LyricsView {
        id: view
        anchors.fill: parent
        index: LyricsNotifier.index
        lyrics: LyricsNotifier.lines
        focusedFont: root.styledFont(root.settings.focusedFontSize)
        unfocusedFont: root.styledFont(root.settings.unfocusedFontSize)
        focusedLineHeight: root.settings.focusedLineHeight
        unfocusedLineHeight: root.settings.unfocusedLineHeight
        focusedColor: root.style.color
        unfocusedColor: root.style.color
        // The lines around the current one are dimmed, yet stay readable.
        highOpacity: 1.0
        opacityRange: 1.0 - NowPlaying.unfocusedLyricsOpacity
        textAlign: root.settings.textAlign
        paddingLeft: root.mobile ? 16 : 32
        paddingRight: root.mobile ? 16 : 32
        paddingTop: root.mobile ? -0.2 * (Window.height > 0 ? Window.height : root.height)
                                : 0.1 * (Window.height > 0 ? Window.height : root.height) + 64
        paddingBottom: 0
        lineGap: 24
        referenceWidth: root.mobile ? Math.max(1, Window.width > 0 ? Window.width : root.width) : 1920
        referenceHeight: root.mobile ? Math.max(1, Window.height > 0 ? Window.height : root.height) : 1080
        alignment: root.mobile ? LyricsLayout.Center : LyricsLayout.TopCenter
        clearTop: root.clearTop
        topFade: 32
    }
}
