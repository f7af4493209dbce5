import QtQuick
import QtQuick.Controls

import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.Ui
import Sonarell.Utils

// The language section: the current language, a tap to choose another
// (the settings page closes once it is loaded), and a line about it that
// opens the translation page when this build has one.
SettingsSection {
    id: section
    objectName: "languageSection"

    title: Localization.SETTINGS_SECTION_LANGUAGE_TITLE
    subtitle: Localization.SETTINGS_SECTION_LANGUAGE_SUBTITLE
    desktopPadding: 48


    ListItem {
        objectName: "languageRow"
        width: section.rowWidth
        title: GeneralSettings.languageName
        subtitle: GeneralSettings.languageCountry
        leading: Component {
            Rectangle {
                width: 40
                height: 40
                radius: 20
                color: Rendering.colorOr(Layouts.theme.colorScheme.primaryContainer, Layouts.theme.colorScheme.primary)
                MaterialIcon {
                    anchors.centerIn: parent
                    name: "language"
                    size: 24
                    color: Rendering.colorOr(Layouts.theme.colorScheme.onPrimaryContainer,
                                             Layouts.theme.colorScheme.onPrimary)
                }
            }
        }
        onClicked: GeneralSettings.chooseLanguage()
    }

    Item {
        width: section.rowWidth
        height: infoRow.height + 16
        Row {
            id: infoRow
            x: 16
            y: 8
            width: parent.width - 32
            spacing: 8
            MaterialIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "info"
                size: 16
                color: Layouts.theme.colorScheme.onSurfaceVariant
            }
            TappableText {
                objectName: "languageInfo"
                width: infoRow.width - 24
                anchors.verticalCenter: parent.verticalCenter
                segments: [{
                    text: Localization.SETTINGS_SECTION_LANGUAGE_INFO,
                    link: ProjectDetails.translationUrl.length > 0 ? ProjectDetails.translationUrl : null
                }]
                font: Layouts.theme.textTheme.bodySmall.font
                color: Layouts.theme.colorScheme.onSurfaceVariant
                onActivated: (link) => LinkOpener.openExternal(link)
            }
        }
    }
}
