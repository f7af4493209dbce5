import QtQuick

// Makes the background dimming of modal popups darken the page in both
// themes. The Material style dims with its `backgroundDimColor`, which in the
// dark theme is a light grey: black under it turns to rgb 150. Each dimmer a
// popup puts into the window's overlay that carries the style's colour is
// given `color` instead, whichever popup (dialog, menu, drawer, sheet) made
// it. Place one in each window, given that window's overlay.
QtObject {
    id: root

    // The window's Overlay.overlay.
    property Item overlay: null
    // What a dimmer of the dark theme becomes.
    property color color: "#99000000"
    // The style's dark-theme dim colour (Material: 60 % of #fafafa).
    readonly property color styleDarkDim: "#99fafafa"

    function recolour() {
        if (!overlay)
            return
        const children = overlay.children
        for (let i = 0; i < children.length; ++i) {
            const child = children[i]
            if (child.color !== undefined && Qt.colorEqual(child.color, root.styleDarkDim))
                child.color = root.color
        }
    }

    // A dimmer is parented to the overlay before its colour binding is
    // complete: look once the creation has finished.
    readonly property Connections watcher: Connections {
        target: root.overlay
        function onChildrenChanged() {
            root.recolour()
            Qt.callLater(root.recolour)
        }
    }
}
