import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material as M

import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.Ui
import Sonarell.Utils

// The Last.fm section: one row that links the account (the user approves
// it on Last.fm's page in the browser) or, once linked, unlinks it after a
// confirmation. While a link waits for the approval a dialog says so and
// offers Cancel; it closes however the link ends.
SettingsSection {
    id: section
    objectName: "lastfmSection"

    title: Localization.SETTINGS_SECTION_LASTFM_TITLE
    subtitle: Localization.SETTINGS_SECTION_LASTFM_SUBTITLE
    desktopPadding: 48

    readonly property alias progressDialog: progress

    ListItem {
        objectName: "lastfmRow"
        width: section.rowWidth
        title: LastfmLink.linked ? Localization.CONNECTED : Localization.CONNECT
        subtitle: LastfmLink.linked ? Localization.fillPlaceholders(Localization.LINKED_AS_X, { X: LastfmLink.userName })
                                    : Localization.LINK_YOUR_ACCOUNT
        leading: Component {
            Rectangle {
                width: 40
                height: 40
                radius: 20
                color: Rendering.colorOr(Layouts.theme.colorScheme.primaryContainer, Layouts.theme.colorScheme.primary)
                MaterialIcon {
                    anchors.centerIn: parent
                    name: "radio"
                    size: 24
                    color: Rendering.colorOr(Layouts.theme.colorScheme.onPrimaryContainer,
                                             Layouts.theme.colorScheme.onPrimary)
                }
            }
        }
        onClicked: LastfmLink.toggle()
    }

    // Waits for the approval; Cancel (or Escape) stops the link.
    Dialog {
        id: progress
        objectName: "lastfmProgressDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        visible: LastfmLink.linking
        closePolicy: Popup.CloseOnEscape
        font.capitalization: Font.MixedCase
        background: DialogBackground { isDialog: true; footer: progress.footer }
        // Its parts (the button row) stand on the dialog's surface.
        M.Material.background: Layouts.theme.dialog.color.a > 0 ? Layouts.theme.dialog.color : Layouts.theme.colorScheme.surface
        width: Math.min(parent ? parent.width - 48 : 480, 480)
        title: Localization.LASTFM

        header: Label {
            text: progress.title
            textFormat: Text.PlainText
            padding: 24
            bottomPadding: 8
            font: Layouts.theme.textTheme.titleLarge.font
            color: Layouts.theme.colorScheme.onSurface
        }

        contentItem: Row {
            spacing: 16
            BusyIndicator {
                running: progress.visible
                width: 40
                height: 40
                anchors.verticalCenter: parent.verticalCenter
            }
            Label {
                objectName: "lastfmWaitingText"
                width: progress.availableWidth - 56
                anchors.verticalCenter: parent.verticalCenter
                text: Localization.LASTFM_LINK_WAITING
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
            }
        }

        footer: DialogButtonBox {
            Button {
                objectName: "lastfmCancelButton"
                text: Localization.CANCEL
                flat: true
                focusPolicy: Qt.NoFocus
                onClicked: LastfmLink.cancel()
            }
        }

        // Closed by Escape: the link stops too.
        onClosed: LastfmLink.cancel()
    }
}
