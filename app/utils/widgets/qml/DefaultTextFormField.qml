import QtQuick
import QtQuick.Controls
import Sonarell.Utils

// The application's text field. The field handles a key first; a key of the
// global shortcut table that it did not use stops here, so typing a space or
// pressing Ctrl+F in the field never reaches the shortcuts.
TextField {
    id: root

    selectByMouse: true

    Keys.priority: Keys.AfterItem
    Keys.onPressed: (event) => {
        if (KeyboardShortcuts.matches(event.key, event.modifiers))
            event.accepted = true
    }
}
