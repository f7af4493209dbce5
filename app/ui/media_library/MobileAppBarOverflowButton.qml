import QtQuick
import QtQuick.Controls
import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.Ui
import Sonarell.Utils

// The mobile search bar's overflow button: a bottom sheet with play all,
// shuffle, open a file or address, edit a file's tags and the settings. A
// row's action runs 300 ms after the sheet has closed; closing the sheet
// without choosing runs nothing.
IconButton {
    id: root
    objectName: "mobileOverflowButton"

    // The open sheet, null while none is.
    property Popup sheet: null
    // The row chosen in the sheet that closed last, -1 for none.
    property int pending: -1
    readonly property var rows: [
        { icon: "play_arrow", key: "PLAY_ALL" },
        { icon: "shuffle", key: "SHUFFLE" },
        { icon: "file_open", key: "OPEN_FILE_OR_URL" },
        { icon: "label", key: "EDIT_TAGS" },
        { icon: "settings", key: "SETTINGS" }
    ]

    function openSheet() {
        if (root.sheet)
            return root.sheet
        const created = sheetComponent.createObject(Overlay.overlay, { parent: Overlay.overlay })
        root.sheet = created
        created.closed.connect(() => {
            if (root.sheet === created)
                root.sheet = null
            if (created.choice >= 0) {
                root.pending = created.choice
                delay.restart()
            }
            created.destroy()
        })
        // One event later: the tap that asked for it does not reach it.
        Qt.callLater(() => { if (root.sheet === created) created.open() })
        return created
    }
    function run(choice) {
        switch (choice) {
        case 0: LibraryChrome.playAll(false); break
        case 1: LibraryChrome.playAll(true); break
        case 2: LibraryChrome.requestPlayFileOrUrl(Localization.OPEN_FILE_OR_URL); break
        case 3: LibraryChrome.requestEditTags(); break
        case 4: Router.push("/settings"); break
        }
    }

    iconName: "more_vert"
    iconSize: 24
    splashRadius: 20
    iconColor: Rendering.colorOr(Layouts.theme.appBar.actionsIconColor, Layouts.theme.iconTheme.color)
    tooltip: Localization.MORE
    onClicked: openSheet()

    Timer {
        id: delay
        interval: 300
        onTriggered: {
            const choice = root.pending
            root.pending = -1
            root.run(choice)
        }
    }

    Component {
        id: sheetComponent
        Popup {
            id: sheet
            objectName: "mobileOverflowSheet"
            // The row tapped, once; -1 while none is.
            property int choice: -1
            x: 0
            y: parent ? parent.height - height : 0
            width: parent ? parent.width : 0
            height: Math.min(column.implicitHeight + WindowInsets.bottom, parent ? parent.height : 0)
            padding: 0
            modal: true
            dim: true
            focus: true
            closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

            background: Rectangle {
                color: Layouts.theme.bottomSheet.color.a > 0 ? Layouts.theme.bottomSheet.color
                     : Layouts.theme.materialStandard === 3 ? Layouts.theme.colorScheme.surface : Layouts.theme.cardColor
                radius: Layouts.theme.materialStandard === 3 ? 28 : 0
                Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: parent.radius; color: parent.color }
            }

            contentItem: Column {
                id: column
                topPadding: Layouts.theme.materialStandard === 3 ? 16 : 8
                Repeater {
                    model: root.rows
                    delegate: ItemDelegate {
                        id: row
                        required property int index
                        required property var modelData
                        objectName: "overflowRow"
                        width: column.width
                        height: 56
                        focusPolicy: Qt.NoFocus
                        onClicked: {
                            if (sheet.choice < 0)
                                sheet.choice = index
                            sheet.close()
                        }
                        contentItem: Row {
                            spacing: 32
                            leftPadding: 8
                            MaterialIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: row.modelData.icon
                                size: 24
                                color: Layouts.theme.iconTheme.color
                            }
                            Text {
                                objectName: "overflowRowTitle"
                                anchors.verticalCenter: parent.verticalCenter
                                text: Localization[row.modelData.key]
                                textFormat: Text.PlainText
                                font: Layouts.theme.textTheme.bodyLarge.font
                                color: Layouts.theme.colorScheme.onSurface
                            }
                        }
                    }
                }
            }
        }
    }
}
