import QtQuick
import QtQuick.Controls
import Sonarell.Layouts

// A button's tooltip, made on the button's first hover: a made tooltip
// follows every move of its button's ancestors, which a screen of rows with
// buttons would pay for on every frame of a scroll. `toolTip` is the
// tooltip once made.
Loader {
    id: loader

    // The button (an item with `hovered`) and the tooltip's text; no
    // tooltip while the text is empty.
    required property Item button
    property string text
    readonly property ToolTip toolTip: item

    active: text.length > 0 && button.hovered || item !== null
    sourceComponent: ThemedToolTip {
        parent: loader.button
        text: loader.text
        visible: loader.text.length > 0 && loader.button.hovered
    }
}
