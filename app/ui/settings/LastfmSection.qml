import QtQuick
import Sonarell.Localization

// Not built yet: the section's title and subtitle only.
SettingsPlaceholderSection {
    objectName: "lastfmSection"
    title: Localization.SETTINGS_SECTION_LASTFM_TITLE
    subtitle: Localization.SETTINGS_SECTION_LASTFM_SUBTITLE
}
