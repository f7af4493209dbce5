import QtQuick
import Sonarell.Utils

// The root of the window's content: the global shortcut table works in the
// whole window, whatever was clicked last; a text field keeps the keys it
// types or edits, and Escape (or a click elsewhere) leaves it. Takes the
// keyboard focus when first shown, so the shortcuts work from the first
// frame, and again whenever the focus falls back to the window itself (a
// menu, sheet or dialog that held it has closed).
FocusScope {
    id: root

    default property alias content: holder.data

    focus: true

    Keys.onPressed: (event) => {
        if (KeyboardShortcuts.handle(event.key, event.modifiers))
            event.accepted = true
    }

    Item {
        id: holder
        anchors.fill: parent
    }

    // Looked at once the focus has settled (a popup that opens or closes
    // moves it through the window's own item on its way).
    function reclaimFocus() {
        const window = root.Window.window
        if (window && root.visible && (window.activeFocusItem === null || window.activeFocusItem === window.contentItem))
            root.forceActiveFocus()
    }
    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() { Qt.callLater(root.reclaimFocus) }
    }

    Component.onCompleted: {
        KeyboardShortcuts.listen(root)
        root.forceActiveFocus()
    }
}
