import QtQuick
import QtQuick.Controls

import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.Ui
import Sonarell.Utils

// The update dialog: the latest release's name and its notes, OK to open
// the downloads page, Cancel to decline this release. Opens when the update
// check offers a release; a tap outside does not close it, Escape declines.
Dialog {
    id: root
    objectName: "updateDialog"

    // What the dialog answers when it closes: true (OK) or false.
    property bool accepted: false
    readonly property alias notes: notesText
    readonly property alias okButton: okButton
    readonly property alias cancelButton: cancelButton

    parent: Overlay.overlay
    anchors.centerIn: parent
    font.capitalization: Font.MixedCase
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 0
    topPadding: 0
    bottomPadding: 0
    width: Math.min(Rendering.isDesktop ? 880 + 48 : (parent ? parent.width : 880), parent ? parent.width - 24 : 880)

    Connections {
        target: UpdateNotifier
        function onOffered() {
            root.accepted = false
            root.open()
        }
    }

    background: Rectangle {
        color: Rendering.colorOr(Layouts.theme.dialog.color, Layouts.theme.colorScheme.surface)
        radius: Layouts.theme.dialog.radius
    }

    header: Row {
        padding: 24
        bottomPadding: 16
        spacing: 4
        Label {
            id: updateTitle
            objectName: "updateTitle"
            text: Localization.UPDATE_AVAILABLE
            textFormat: Text.PlainText
            font: Layouts.theme.textTheme.titleLarge.font
            color: Layouts.theme.colorScheme.onSurface
        }
        Label {
            id: releaseName
            objectName: "releaseName"
            // On the title's base line.
            y: updateTitle.baselineOffset - baselineOffset
            width: Math.min(implicitWidth, root.width - 48 - x)
            text: UpdateNotifier.releaseName
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: Layouts.theme.textTheme.bodyMedium.font
            color: Layouts.theme.colorScheme.onSurfaceVariant
        }
    }

    contentItem: Column {
        Rectangle {
            width: root.availableWidth
            height: 1
            color: Layouts.theme.dividerColor
        }
        // Stops at its ends, with the application's fling.
        DefaultFlickable {
            id: notesView
            objectName: "notesView"
            width: root.availableWidth
            height: root.parent ? root.parent.height / 2 : 400
            clip: true
            contentWidth: width
            contentHeight: notesText.height + 32
            ScrollBar.vertical: ScrollBar {}

            Text {
                id: notesText
                objectName: "releaseNotes"
                x: 24
                y: 16
                width: notesView.width - 48
                // Rich text made from the notes' Markdown without raw HTML
                // or pictures; links open only when https.
                textFormat: Text.RichText
                text: UpdateNotifier.releaseNotes
                wrapMode: Text.Wrap
                font: Layouts.theme.textTheme.bodyMedium.font
                color: Layouts.theme.colorScheme.onSurface
                linkColor: Layouts.theme.colorScheme.primary
                onLinkActivated: (link) => UpdateNotifier.openLink(link)

                HoverHandler {
                    cursorShape: notesText.hoveredLink.length > 0 ? Qt.PointingHandCursor : Qt.ArrowCursor
                }
            }
        }
        Rectangle {
            width: root.availableWidth
            height: 1
            color: Layouts.theme.dividerColor
        }
    }

    footer: DialogButtonBox {
        Button {
            id: okButton
            objectName: "okButton"
            text: Localization.OK
            flat: true
            focusPolicy: Qt.NoFocus
            onClicked: {
                root.accepted = true
                root.close()
            }
        }
        Button {
            id: cancelButton
            objectName: "cancelButton"
            text: Localization.CANCEL
            flat: true
            focusPolicy: Qt.NoFocus
            onClicked: {
                root.accepted = false
                root.close()
            }
        }
    }

    onClosed: UpdateNotifier.answer(root.accepted)
}
