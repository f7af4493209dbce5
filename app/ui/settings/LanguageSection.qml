import QtQuick
import Sonarell.Localization

// Not built yet: the section's title and subtitle only.
SettingsPlaceholderSection {
    objectName: "languageSection"
    title: Localization.SETTINGS_SECTION_LANGUAGE_TITLE
    subtitle: Localization.SETTINGS_SECTION_LANGUAGE_SUBTITLE
}
