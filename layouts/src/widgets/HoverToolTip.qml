import QtQuick
import QtQuick.Controls
import Sonarell.Layouts

// A button's tooltip, made on the button's first hover: a made tooltip
// follows every move of its button's ancestors, which a screen of rows with
// buttons would pay for on every frame of a scroll. `toolTip` is the
// tooltip once made.
//
// It shows only while the pointer rests on the button: it goes when the
// button is pressed (what the press opens or changes is not covered; it
// comes back once the pointer has left and returns), when the button is
// hidden (a hidden item keeps its last hover), and when the window is no
// longer the active one.
Loader {
    id: loader

    // The button (an item with `hovered`, and `pressed` when it has one)
    // and the tooltip's text; no tooltip while the text is empty.
    required property Item button
    property string text
    readonly property ToolTip toolTip: item
    // Pressed since the pointer came over it.
    property bool pressedSinceHover: false
    readonly property bool shown: text.length > 0 && button.hovered && button.visible
                                  && !pressedSinceHover && (!button.Window.window || button.Window.active)

    Connections {
        target: loader.button
        ignoreUnknownSignals: true
        function onPressedChanged() {
            if (loader.button.pressed)
                loader.pressedSinceHover = true
        }
        function onHoveredChanged() {
            if (!loader.button.hovered)
                loader.pressedSinceHover = false
        }
    }

    active: shown || item !== null
    sourceComponent: ThemedToolTip {
        parent: loader.button
        text: loader.text
        visible: loader.shown
    }
}
