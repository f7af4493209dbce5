import QtQuick
import Sonarell.Localization

// Not built yet: the section's title and subtitle only.
SettingsPlaceholderSection {
    objectName: "nowPlayingScreenSection"
    title: Localization.SETTINGS_SECTION_NOW_PLAYING_TITLE
    subtitle: Localization.SETTINGS_SECTION_NOW_PLAYING_SUBTITLE
}
