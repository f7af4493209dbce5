import QtQuick
import QtQuick.Controls
import Sonarell.Layouts
import Sonarell.Localization

// A section whose rows are not part of the program yet: its title and
// subtitle, and a line saying so.
SettingsSection {
    id: placeholder

    Text {
        width: placeholder.rowWidth
        leftPadding: 16
        rightPadding: 16
        topPadding: 8
        bottomPadding: 8
        text: "These settings are not available in this version yet."
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Layouts.theme.textTheme.bodyMedium.font
        color: Layouts.theme.colorScheme.onSurfaceVariant
    }
}
