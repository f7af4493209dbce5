import QtQuick
import Sonarell.Layouts

// Timed lyrics as one column that keeps the current line at an anchor (the
// top centre or the centre). The current line is large, opaque and sharp;
// the others are smaller, dimmed and blurred by their distance from it. A
// new current line scrolls the column and cross-fades the styles over the
// theme's slow duration (at once when it is zero). Lines are wrapped into
// lines of balanced length, and everything scales down with the view
// against the reference size. Lines more than 10 away from the current one
// are empty boxes of their measured height. The column moves only by
// itself; the user cannot scroll it. Lines are plain text, never markup.
//
// Only the lines near the current one are made (a window of 120 lines that
// moves by 40 as the current line moves); the lines before the window are
// one empty box of their height, so the column stands where it would.
//
// The blur is one precompiled shader whose deviation is a value it reads
// (LyricsLineBlur), made only for the lines that show blurred and drawn
// only for those that reach into the view: the cross-fades compile nothing
// and leave nothing behind. Blurs are made a few a frame, those in sight
// and nearest the current line first (each is three pictures drawn in the
// frame that first shows it: the first showing, which made a score of them
// in one frame, stood the window still for most of a second); a line waiting
// for its blur is not drawn, never sharp.
//
// Controls laid over the top of the view (a back arrow, a close button)
// keep it clear: with clearTop (their height) or topFade set, a line fades
// out over topFade pixels as it nears clearTop and is not drawn above it,
// and the current line is never placed above clearTop + topFade.
Item {
    id: root

    // The index of the current line.
    property int index: 0
    // The line texts, in display order.
    property var lyrics: []
    property font focusedFont: Layouts.theme.textTheme.headlineLarge.font
    property font unfocusedFont: Layouts.theme.textTheme.headlineSmall.font
    // The distance between a line's rows as a multiple of its font size
    // (the line height of a text style); 0 keeps the font's own.
    property real focusedLineHeight: 0
    property real unfocusedLineHeight: 0
    property color focusedColor: Layouts.theme.textTheme.headlineLarge.color
    property color unfocusedColor: Layouts.theme.textTheme.headlineSmall.color
    // Text.AlignLeft, AlignHCenter, AlignRight or AlignJustify.
    property int textAlign: Text.AlignHCenter
    property real paddingLeft: 0
    property real paddingRight: 0
    property real paddingTop: 0
    property real paddingBottom: 0
    property real lineGap: 24
    property real referenceWidth: 1920
    property real referenceHeight: 1080
    // LyricsLayout.TopCenter or LyricsLayout.Center.
    property int alignment: LyricsLayout.TopCenter
    // Opacity of a line is (highOpacity - opacityRange) + opacityRange * t.
    property real highOpacity: 1.0
    property real opacityRange: 0.8
    // The theme's slow duration; 0 without one.
    property int duration: Layouts.theme.hasAnimationDuration ? Layouts.theme.animationDuration.slow : 0
    // Whether shader effects draw (the software renderer draws none; there
    // only the opacity marks the distance).
    readonly property bool blurAvailable: GraphicsInfo.api !== GraphicsInfo.Software
                                          && GraphicsInfo.api !== GraphicsInfo.Unknown
    // The height at the top that lines leave clear, and the distance over
    // which they fade out before it (0 and 0: lines run to the edge).
    property real clearTop: 0
    property real topFade: 0
    readonly property bool keepsTopClear: clearTop > 0 || topFade > 0
    // The room around a blurred line that its blur spreads into: the most
    // that any line's deviation reaches at this scale.
    readonly property real blurPadding: Math.min(32, Math.ceil(2.5 * 10 * 1.6 * layout.scale))
    // Where the column stands: at the current line's anchor, or lower when
    // the anchor would put the current line's top into the clear band.
    readonly property real shownOffset: {
        const target = layout.targetOffset
        if (!keepsTopClear || layout.revision < 0 || root.index < 0 || root.index >= layout.texts.length)
            return target
        return Math.min(target, column.topPadding + layout.heightBefore(root.index) - clearTop - topFade)
    }

    readonly property alias layout: layout
    readonly property alias flickable: flickable
    // The made lines: item i of the repeater is line windowFirst + i.
    readonly property alias repeater: repeater
    readonly property int windowStep: 40
    readonly property int windowFirst: Math.max(0, (Math.floor(root.index / windowStep) - 1) * windowStep)
    readonly property int windowEnd: Math.max(windowFirst, Math.min(layout.texts.length, windowFirst + 3 * windowStep))

    // Keeps the made lines those of the window: lines that stay keep their
    // items (and their running emphasis).
    function syncWindow() {
        const first = windowFirst
        const end = windowEnd
        let shownFirst = shown.count > 0 ? shown.get(0).lineIndex : first
        let shownEnd = shownFirst + shown.count
        if (shown.count === 0 || end <= shownFirst || first >= shownEnd) {
            shown.clear()
            for (let i = first; i < end; ++i)
                shown.append({ lineIndex: i })
            return
        }
        if (first > shownFirst) {
            shown.remove(0, first - shownFirst)
            shownFirst = first
        }
        if (end < shownEnd) {
            shown.remove(end - shownFirst, shownEnd - end)
            shownEnd = end
        }
        for (let i = shownFirst - 1; i >= first; --i)
            shown.insert(0, { lineIndex: i })
        for (let i = shownEnd; i < end; ++i)
            shown.append({ lineIndex: i })
    }
    // The height of the lines before and after the window (read again with
    // every layout: the revision is read so that the binding follows it).
    readonly property real heightBeforeWindow: layout.revision >= 0 ? layout.heightBefore(windowFirst) : 0
    readonly property real heightAfterWindow: layout.revision >= 0 ? layout.heightFrom(windowEnd) : 0
    onWindowFirstChanged: syncWindow()
    onWindowEndChanged: syncWindow()
    Component.onCompleted: syncWindow()

    // The lines whose blur may be made in one frame.
    readonly property int blursPerFrame: 2
    // Whether a line waits for its blur.
    property bool blursWaiting: false
    // Whether the view is drawn: nothing under a hidden or fully transparent
    // item is, and blurs made there would all be drawn in the frame that
    // first shows it.
    readonly property bool drawn: {
        for (let item = root; item; item = item.parent) {
            if (!item.visible || item.opacity <= 0)
                return false
        }
        return true
    }
    // Lets the waiting lines make their blur, blursPerFrame of them, those
    // in sight first, then the nearest the current line.
    function allowBlurs() {
        const waiting = []
        for (let i = 0; i < repeater.count; ++i) {
            const line = repeater.itemAt(i)
            if (line && line.wantsBlur && !line.blurAllowed)
                waiting.push(line)
        }
        waiting.sort((a, b) => (Number(b.inView) - Number(a.inView)) || (a.distance - b.distance))
        const allowed = Math.min(waiting.length, blursPerFrame)
        for (let i = 0; i < allowed; ++i)
            waiting[i].blurAllowed = true
        blursWaiting = waiting.length > allowed
        if (blursWaiting && root.Window.window)
            root.Window.window.update()
    }
    onBlursWaitingChanged: if (blursWaiting && root.Window.window) root.Window.window.update()
    // Once a frame, as it is about to be drawn.
    Connections {
        target: root.blursWaiting && root.drawn ? root.Window.window : null
        function onAfterAnimating() { root.allowBlurs() }
    }

    ListModel {
        id: shown
    }

    clip: false

    LyricsLayout {
        id: layout
        lines: root.lyrics
        index: root.index
        width: root.width
        height: root.height
        referenceWidth: root.referenceWidth
        referenceHeight: root.referenceHeight
        paddingLeft: root.paddingLeft
        paddingRight: root.paddingRight
        lineGap: root.lineGap
        alignment: root.alignment
        focusedFont: root.focusedFont
        unfocusedFont: root.unfocusedFont
        focusedLineHeight: root.focusedLineHeight
        unfocusedLineHeight: root.unfocusedLineHeight
    }

    DefaultFlickable {
        id: flickable
        // Positions set from code may pass the ends; drags and flings stop there.
        boundsMovement: Flickable.FollowBoundsBehavior
        anchors.fill: parent
        interactive: false
        clip: false
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: width
        contentHeight: column.implicitHeight + root.heightAfterWindow
        visible: layout.ready

        // Follows the current line; jumps until the first layout is shown.
        property bool settled: false
        contentY: root.shownOffset
        Behavior on contentY {
            enabled: flickable.settled && root.duration > 0
            NumberAnimation { duration: root.duration; easing.type: Easing.InOutCubic }
        }
        Connections {
            target: layout
            enabled: !flickable.settled
            // After the first layout has placed the column, later moves glide.
            function onTargetOffsetChanged() { Qt.callLater(() => flickable.settled = true) }
            function onLaidOut() { Qt.callLater(() => flickable.settled = true) }
        }

        Column {
            id: column
            width: flickable.width
            topPadding: root.paddingTop + layout.edgePadding
            bottomPadding: root.paddingBottom + layout.edgePadding
            spacing: 0

            // The lines before the window stand as a gap of their height.
            Item {
                width: 1
                height: root.heightBeforeWindow
            }

            Repeater {
                id: repeater
                model: shown

                delegate: Item {
                    id: line

                    // The line shown (its index among the lines).
                    required property int lineIndex
                    readonly property int index: lineIndex
                    readonly property int distance: Math.abs(root.index - index)
                    readonly property bool far: distance > 10
                    // Emphasis: 1 for the current line, else 0; animated.
                    property real t: index === root.index ? 1 : 0
                    Behavior on t {
                        enabled: root.duration > 0
                        NumberAnimation { duration: root.duration; easing.type: Easing.InOutCubic }
                    }
                    readonly property real sigma: distance * (4 - 4 * t) * 0.4 * layout.scale
                    readonly property bool blurred: root.blurAvailable && sigma > 0.01 && !far
                    readonly property alias text: label.text
                    readonly property alias label: label

                    // 1, or less while the line's top nears the clear band
                    // at the top (0 from its edge up).
                    readonly property real clearance: !root.keepsTopClear || far ? 1
                        : Math.max(0, Math.min(1, (y - flickable.contentY - root.clearTop) / Math.max(1, root.topFade)))
                    // Whether the line or its blur reaches into the view.
                    // Blurs wholly outside it are not drawn (nor redrawn as
                    // the deviations change); the uses fill the window.
                    readonly property bool inView: {
                        const top = y - flickable.contentY
                        return top + height + root.blurPadding > 0 && top - root.blurPadding < root.height
                    }
                    // Once made, the line's blur stays while the line is near
                    // (sharp while current, hidden): moving to the next line
                    // makes at most one new blur.
                    property bool blurMade: false
                    onBlurredChanged: if (blurred) blurMade = true
                    readonly property bool wantsBlur: line.blurred || (line.blurMade && !line.far)
                    // Given by the view (allowBlurs) while the line wants its
                    // blur.
                    property bool blurAllowed: false
                    onWantsBlurChanged: {
                        if (wantsBlur)
                            root.blursWaiting = true
                        else
                            blurAllowed = false
                    }
                    Component.onCompleted: if (wantsBlur) root.blursWaiting = true

                    x: root.paddingLeft
                    opacity: far ? 0 : ((root.highOpacity - root.opacityRange) + root.opacityRange * t) * clearance
                    width: layout.availableWidth
                    height: (far ? (layout.revision, layout.lineHeight(index, 0)) : (layout.revision, layout.lineHeight(index, t)))
                            + root.lineGap * layout.scale

                    // The row height at this emphasis; 0: the font's own.
                    readonly property real rowHeight: (layout.revision, layout.lineSpacing(line.t))

                    Text {
                        id: label
                        width: parent.width
                        lineHeightMode: line.rowHeight > 0 ? Text.FixedHeight : Text.ProportionalHeight
                        lineHeight: line.rowHeight > 0 ? line.rowHeight : 1
                        visible: !line.far && !line.blurred
                        text: line.far ? "" : (layout.texts[line.index] ?? "")
                        textFormat: Text.PlainText
                        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                        horizontalAlignment: root.textAlign
                        font: (layout.revision, layout.lineFont(line.t))
                        color: Layouts.lerpColor(root.unfocusedColor, root.focusedColor, line.t)
                    }

                    // Made for the lines that show blurred (at most 20) and
                    // kept while they are near. Its pictures keep one size
                    // while the line lives (the height of its larger style),
                    // so that the cross-fades redraw them but make none.
                    Loader {
                        x: label.x - root.blurPadding
                        y: label.y - root.blurPadding
                        active: line.wantsBlur && line.blurAllowed
                        visible: line.blurred && line.inView
                        sourceComponent: LyricsLineBlur {
                            source: label
                            sigma: line.sigma
                            padding: root.blurPadding
                            sourceWidth: label.width
                            sourceHeight: (layout.revision, Math.max(layout.lineHeight(line.index, 0),
                                                                     layout.lineHeight(line.index, 1)))
                        }
                    }
                }
            }
        }
    }
}
