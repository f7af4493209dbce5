import QtQuick
import Sonarell.Layouts

// Shows the whole of a shortened text in a tooltip while the pointer rests
// on it. Fills its parent (put it over the text, or over a block of texts);
// it takes no event from the items under it. The tooltip is made on the
// first hover of a shortened text only. Where a mouse area above takes the
// hover, bind `hovered` to what it reports instead.
Item {
    id: root
    objectName: "truncatedTextToolTip"

    // The whole text, and whether what is shown is cut.
    property string text
    property bool truncated: false
    property bool hovered: hover.hovered
    // The tooltip once made; null before.
    readonly property var toolTip: tip.toolTip

    anchors.fill: parent

    HoverHandler {
        id: hover
        enabled: root.truncated
    }
    HoverToolTip {
        id: tip
        button: root
        text: root.truncated ? root.text : ""
    }
}
