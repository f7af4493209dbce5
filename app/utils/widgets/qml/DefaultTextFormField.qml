import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Sonarell.Layouts
import Sonarell.Utils

// The application's text field. The field handles a key first; a key of the
// global shortcut table that it did not use stops here, so typing a space or
// pressing Ctrl+F in the field never reaches the shortcuts.
TextField {
    id: root

    selectByMouse: true
    // The hint in the theme's hint colour (the style's own is too faint to
    // read); the style's where the theme sets none.
    placeholderTextColor: Layouts.theme.inputDecoration.hintStyle.color.a > 0
                          ? Layouts.theme.inputDecoration.hintStyle.color : Material.hintTextColor

    Keys.priority: Keys.AfterItem
    Keys.onPressed: (event) => {
        if (KeyboardShortcuts.matches(event.key, event.modifiers))
            event.accepted = true
    }
}
