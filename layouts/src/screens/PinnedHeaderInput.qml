import QtQuick

// The input of a header pinned over a page's scroll view, under the
// header's own buttons: a press on the header is the header's, so that a
// tap on its empty part never reaches the row scrolled beneath it, while a
// vertical drag that starts on it still scrolls the page (and flings it
// on release), as a drag over the rows does.
Item {
    id: root
    objectName: "pinnedHeaderInput"

    // The page's scroll view.
    property Flickable flickable: null
    readonly property bool dragging: drag.active

    anchors.fill: parent

    // Takes the press at once (the drag may take it over): nothing under
    // the header sees it.
    TapHandler {
        objectName: "pinnedHeaderTap"
        gesturePolicy: TapHandler.WithinBounds
    }

    DragHandler {
        id: drag
        target: null
        xAxis.enabled: false
        enabled: root.flickable !== null && root.flickable.interactive
        property real startY: 0
        onActiveChanged: {
            const flick = root.flickable
            if (!flick)
                return
            if (active) {
                flick.cancelFlick()
                startY = flick.contentY
                return
            }
            // Let go: the page flings on at the pointer's speed, as it does
            // after a drag over its rows.
            const velocity = centroid.velocity.y
            if (Math.abs(velocity) > 0)
                flick.flick(0, velocity)
        }
        onTranslationChanged: {
            const flick = root.flickable
            if (!active || !flick)
                return
            const top = flick.originY
            const bottom = Math.max(top, flick.originY + flick.contentHeight - flick.height)
            flick.contentY = Math.max(top, Math.min(bottom, startY - translation.y))
        }
    }
}
