import QtQuick
import Sonarell.Localization

// Not built yet: the section's title and subtitle only.
SettingsPlaceholderSection {
    objectName: "miscellaneousSection"
    title: Localization.SETTINGS_SECTION_MISCELLANEOUS_TITLE
    subtitle: Localization.SETTINGS_SECTION_MISCELLANEOUS_SUBTITLE
}
