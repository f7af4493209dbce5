import QtQuick

import Sonarell.Layouts
import Sonarell.NowPlaying

// A time of the seek row: a fixed width measured on the widest digits, the
// text aligned right, so the figures do not shift while the time runs
// (Qt 6.4 has no tabular-figure font feature).
Text {
    id: root

    property real milliseconds: 0
    property var colors

    text: NowPlaying.durationLabel(milliseconds)
    textFormat: Text.PlainText
    font: Layouts.theme.textTheme.bodyMedium.font
    color: colors && colors.hasText ? colors.text : Layouts.theme.textTheme.bodyMedium.color
    horizontalAlignment: Text.AlignRight
    width: metrics.advanceWidth + 2

    TextMetrics {
        id: metrics
        font: root.font
        text: root.text.replace(/[0-9]/g, "0")
    }
}
