import QtQuick
import Sonarell.Utils

// The root of the window's content: the global shortcut table works in the
// whole window, whatever was clicked last; a text field keeps the keys it
// types or edits, and Escape (or a click elsewhere) leaves it. Takes the
// keyboard focus when first shown, so the shortcuts work from the first
// frame.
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

    Component.onCompleted: {
        KeyboardShortcuts.listen(root)
        root.forceActiveFocus()
    }
}
