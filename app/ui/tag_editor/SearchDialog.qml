import QtQuick
import QtQuick.Controls

import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.TagEditor
import Sonarell.Utils

// Looks the track up in the web service: a query field and a table of at
// most three results; a tap on a result closes the dialog with it. When no
// result can come (the service is off, a search failed) a line says why.
// The close button (or Escape, or a click outside) leaves without a
// result. Texts and pictures come from outside: plain text, pictures
// fetched under the picture rules into files of their own.
Dialog {
    id: dialog
    objectName: "searchDialog"

    signal chosen(var result)

    readonly property bool mobile: Rendering.isMobile
    readonly property real rowHeight: Rendering.linearTileHeight
    readonly property int headerRows: mobile ? 0 : 1
    readonly property alias model: results
    readonly property alias field: queryField

    modal: true
    padding: 0
    topPadding: 0
    bottomPadding: 0
    anchors.centerIn: Overlay.overlay
    width: mobile ? Math.min(parent ? parent.width - 32 : 360, 560) : Math.min(832, parent ? parent.width - 32 : 832)

    background: Rectangle {
        radius: 4
        color: Layouts.theme.colorScheme.surface
    }

    readonly property string problemText: results.problem === TrackSearchModel.ServiceOff
        ? Localization.TAG_EDITOR_SEARCH_OFF
        : results.problem === TrackSearchModel.SearchFailed ? Localization.TAG_EDITOR_SEARCH_FAILED : ""
    readonly property real problemHeight: problemText.length > 0 ? problemLabel.implicitHeight + 16 : 0

    onOpened: { results.restart(); queryField.text = ""; queryField.forceActiveFocus() }

    TrackSearchModel { id: results }

    contentItem: Item {
        implicitHeight: 49 + dialog.problemHeight
                        + (results.count > 0 ? (results.count + dialog.headerRows) * dialog.rowHeight : 0)
        clip: true

        DefaultTextFormField {
            id: queryField
            objectName: "queryField"
            x: 0
            width: parent.width
            height: 48
            placeholderText: Localization.SEARCH
            leftPadding: dialog.mobile ? 12 : 16
            rightPadding: 40
            background: Item {}
            onTextChanged: results.query = text
            BusyIndicator {
                objectName: "searchRing"
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                width: 12
                height: 12
                padding: 0
                running: results.searching
                visible: results.searching
            }
        }
        Label {
            id: problemLabel
            objectName: "problemText"
            visible: dialog.problemText.length > 0
            y: 49 + 8
            x: dialog.mobile ? 12 : 16
            width: parent.width - 2 * x
            text: dialog.problemText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Layouts.theme.textTheme.bodyMedium.font
            color: Layouts.theme.colorScheme.error
        }
        Rectangle {
            visible: results.count > 0 || dialog.problemText.length > 0
            y: 48
            width: parent.width
            height: 1
            color: Layouts.theme.dividerColor
        }
        ListItemTable {
            objectName: "resultsTable"
            visible: results.count > 0
            y: 49 + dialog.problemHeight
            width: parent.width
            height: (results.count + dialog.headerRows) * dialog.rowHeight
            scrollable: false
            columnLabels: [Localization.TITLE, Localization.ARTISTS]
            model: results
            cellRoles: ["title", "artist"]
            leadingRole: "cover"
            leadingComponent: Component {
                Image {
                    required property int row
                    required property var value
                    width: dialog.rowHeight
                    height: dialog.rowHeight
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                    sourceSize.width: 2 * Math.floor(dialog.rowHeight)
                    source: value ? value : ""
                }
            }
            onTapped: (index) => {
                const result = results.result(index)
                dialog.close()
                dialog.chosen(result)
            }
        }
    }

    // The way back: closes without a result.
    footer: DialogButtonBox {
        Button {
            objectName: "closeButton"
            text: Rendering.label(Localization.CANCEL)
            flat: true
            focusPolicy: Qt.NoFocus
            onClicked: dialog.close()
        }
    }
}
