import QtQuick
import Sonarell.Layouts

// One line of text segments, joined by a separator. A segment with a link
// descriptor (an artist, an album key, a genre: plain data) is tappable: the
// click cursor, underlined while the mouse is over it, and a click emits
// activated(link). Segment texts are shown as written, never as markup: one
// styled Text of escaped pieces, elided on its one line.
// Pointer input is taken only over tappable segments; elsewhere (the
// separators, plain segments) it reaches what lies beneath. When no segment
// is tappable, or on the mobile layout, the text has no input handler at all.
Item {
    id: root

    // [{text, link}], link absent (or null) for a plain segment.
    property var segments: []
    // Placed between neighbouring segments; absent: they follow directly.
    property var separator: undefined
    property font font: Layouts.theme.textTheme.bodyLarge.font
    property color color: Layouts.theme.textTheme.bodyLarge.color
    property int horizontalAlignment: Text.AlignLeft

    readonly property bool mobile: Layouts.theme.layoutVariant === 2
    readonly property bool tappable: !mobile && segments.some(s => isTappable(s))
    // The segment under the mouse, -1 for none.
    readonly property int hoveredIndex: tappable && pointer.containsMouse ? segmentAt(pointer.mouseX, pointer.mouseY) : -1
    readonly property alias truncated: label.truncated
    readonly property alias shownText: label.text
    readonly property alias lineCount: label.lineCount
    // The whole text as plain text (for a tooltip of a cut line).
    readonly property string plainText: segments.map(s => plain((s || {}).text)).join(separatorText())

    signal activated(var link)

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight

    function isTappable(segment) {
        return !!segment && segment.link !== undefined && segment.link !== null
    }

    function plain(text) {
        return String(text === undefined || text === null ? "" : text)
    }

    function escapeText(text) {
        return plain(text).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
            .replace(/"/g, "&quot;").replace(/'/g, "&#39;").replace(/ (?= )/g, "&nbsp;")
    }

    function separatorText() {
        return separator === undefined || separator === null ? "" : plain(separator)
    }

    // The styled text: escaped pieces, the hovered segment underlined.
    function markup(hovered) {
        const pieces = []
        const sep = escapeText(separatorText())
        for (let i = 0; i < segments.length; ++i) {
            const piece = escapeText((segments[i] || {}).text)
            if (i > 0)
                pieces.push(sep)
            pieces.push(i === hovered ? "<u>" + piece + "</u>" : piece)
        }
        return pieces.join("")
    }

    // Where each segment lies on the line: [{start, end}] in pixels from the
    // left of the shown text.
    readonly property var spans: {
        const out = []
        const sep = separatorText()
        let prefix = ""
        for (let i = 0; i < segments.length; ++i) {
            if (i > 0)
                prefix += sep
            const start = metrics.advanceWidth(prefix)
            prefix += plain((segments[i] || {}).text)
            out.push({ start: start, end: metrics.advanceWidth(prefix) })
        }
        return out
    }

    // The tappable segment at a point of the view, -1 for none.
    function segmentAt(x, y) {
        if (y < 0 || y > height)
            return -1
        const left = horizontalAlignment === Text.AlignRight ? width - label.contentWidth
                   : horizontalAlignment === Text.AlignHCenter ? (width - label.contentWidth) / 2 : 0
        const px = x - left
        if (px < 0 || px > label.contentWidth)
            return -1
        for (let i = 0; i < spans.length; ++i) {
            if (px >= spans[i].start && px < spans[i].end)
                return isTappable(segments[i]) ? i : -1
        }
        return -1
    }

    FontMetrics {
        id: metrics
        font: root.font
    }

    Text {
        id: label
        objectName: "tappableTextLabel"
        width: root.width
        height: root.height
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: root.horizontalAlignment
        textFormat: Text.StyledText
        text: root.markup(root.hoveredIndex)
        font: root.font
        color: root.color
        elide: Text.ElideRight
        wrapMode: Text.NoWrap
        maximumLineCount: 1
    }

    // Takes presses and hover only over tappable segments.
    MouseArea {
        id: pointer
        objectName: "tappableTextPointer"
        anchors.fill: parent
        visible: root.tappable
        enabled: root.tappable
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        containmentMask: QtObject {
            function contains(point: point): bool {
                return root.segmentAt(point.x, point.y) >= 0
            }
        }
        onClicked: (mouse) => {
            const i = root.segmentAt(mouse.x, mouse.y)
            if (i >= 0)
                root.activated(root.segments[i].link)
        }
    }
}
