import QtQuick
import Sonarell.Layouts

// One line of text segments, joined by a separator. A segment with a link
// descriptor (an artist, an album key, a genre: plain data) is tappable: the
// click cursor, underlined while the mouse is over it, and a click emits
// activated(link). Segment texts are shown as written, never as markup.
// When no segment is tappable, or on the mobile layout, the text takes no
// pointer input at all, so taps reach what lies beneath.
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
    readonly property bool tappable: !mobile && segments.some(s => s && s.link !== undefined && s.link !== null)
    // The segment under the mouse, -1 for none.
    readonly property int hoveredIndex: tappable && label.hoveredLink !== "" ? Number(label.hoveredLink.substring(1)) : -1
    readonly property alias truncated: label.truncated
    readonly property alias shownText: label.text
    readonly property alias lineCount: label.lineCount

    signal activated(var link)

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight

    function escapeText(text) {
        return String(text === undefined || text === null ? "" : text)
            .replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
            .replace(/"/g, "&quot;").replace(/'/g, "&#39;")
    }

    // The styled text of the segments: links for tappable ones (underlined
    // when hovered), escaped text everywhere, the separator between.
    function markup(hovered) {
        const pieces = []
        const separator = root.separator === undefined || root.separator === null ? "" : escapeText(root.separator)
        for (let i = 0; i < segments.length; ++i) {
            const segment = segments[i] || {}
            let piece = escapeText(segment.text)
            if (tappable && segment.link !== undefined && segment.link !== null) {
                piece = "<a href=\"#" + i + "\">" + (i === hovered ? "<u>" + piece + "</u>" : piece) + "</a>"
            }
            if (i > 0)
                pieces.push(separator)
            pieces.push(piece)
        }
        return pieces.join("")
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
        linkColor: root.color
        elide: Text.ElideRight
        wrapMode: Text.NoWrap
        maximumLineCount: 1
        // Links take clicks only where they are; the rest passes through.
        enabled: root.tappable
        onLinkActivated: (link) => {
            const segment = root.segments[Number(link.substring(1))]
            if (segment && segment.link !== undefined && segment.link !== null)
                root.activated(segment.link)
        }

        HoverHandler {
            enabled: root.tappable
            cursorShape: label.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
        }
    }
}
