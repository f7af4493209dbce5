import QtQuick
import QtQuick.Controls

import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.Ui
import Sonarell.Utils

// The switches that fit nowhere else: lyric files beside the tracks and the
// Discord presence on the desktop, lyrics in the notification on mobile,
// and the automatic update check when this build has a release service.
SettingsSection {
    id: section
    objectName: "miscellaneousSection"

    title: Localization.SETTINGS_SECTION_MISCELLANEOUS_TITLE
    subtitle: Localization.SETTINGS_SECTION_MISCELLANEOUS_SUBTITLE
    desktopPadding: 48

    readonly property bool desktop: !Rendering.isMobile

    // A row with a switch: the switch sets its value, a tap on the row the
    // opposite of the current one.
    component SwitchRow: ListItem {
        id: row
        property bool switchedOn: false
        signal toggled(bool value)
        width: section.rowWidth
        height: visible ? implicitHeight : 0
        onClicked: row.toggled(!row.switchedOn)
        trailing: Component {
            Switch {
                objectName: "rowSwitch"
                checked: row.switchedOn
                focusPolicy: Qt.NoFocus
                // The switch moved itself: it goes back to showing what is
                // stored, and moves when the save has ended (after a failed
                // save it stays at the stored value).
                onToggled: {
                    const value = checked
                    checked = Qt.binding(() => row.switchedOn)
                    row.toggled(value)
                }
            }
        }
    }

    SwitchRow {
        objectName: "notificationLyricsRow"
        visible: !section.desktop
        title: Localization.ENABLE_NOTIFICATION_LYRICS
        switchedOn: GeneralSettings.notificationLyrics
        onToggled: (value) => GeneralSettings.setNotificationLyrics(value)
    }

    SwitchRow {
        objectName: "lrcFromDirectoryRow"
        visible: section.desktop
        title: Localization.LOOKUP_FOR_LRC_IN_DIRECTORY
        switchedOn: GeneralSettings.lrcFromDirectory
        onToggled: (value) => GeneralSettings.setLrcFromDirectory(value)
    }

    SwitchRow {
        objectName: "discordRpcRow"
        // Not offered by a build without a Discord application id.
        visible: section.desktop && GeneralSettings.discordAvailable
        title: Localization.ENABLE_DISCORD_RPC
        switchedOn: GeneralSettings.discordRpc
        onToggled: (value) => GeneralSettings.setDiscordRpc(value)
    }

    SwitchRow {
        objectName: "updateCheckRow"
        visible: UpdateNotifier.enabled
        title: Localization.CHECK_FOR_UPDATES_AUTOMATICALLY
        switchedOn: UpdateNotifier.automatic
        onToggled: (value) => UpdateNotifier.setAutomatic(value)
    }
}
