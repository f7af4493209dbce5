import QtQuick
import Sonarell.Utils

// The root of the window's content: every key that reaches it (the focused
// view did not take it) is looked up in the global shortcut table, whose
// action runs and consumes it. Takes the keyboard focus when first shown, so
// the shortcuts work from the first frame.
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

    Component.onCompleted: root.forceActiveFocus()
}
