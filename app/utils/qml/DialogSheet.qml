import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A standard dialog shown as a modal bottom sheet: the dialog's heading,
// content and buttons stacked along the bottom edge. A tap outside, a swipe
// down or Escape close it when the dialog is dismissible; closing reports the
// dialog's answer as the dialog itself would.
Drawer {
    id: sheet
    objectName: "dialogSheet"

    property var dialog: null
    readonly property bool dismissible: dialog ? dialog.dismissible : true

    parent: Overlay.overlay
    edge: Qt.BottomEdge
    modal: true
    focus: true
    interactive: dismissible
    closePolicy: dismissible ? (Popup.CloseOnEscape | Popup.CloseOnPressOutside) : Popup.NoAutoClose
    width: parent ? parent.width : 0
    height: Math.min(column.implicitHeight + topPadding + bottomPadding,
                     parent ? parent.height * 0.8 : column.implicitHeight)
    padding: 8

    contentItem: ColumnLayout {
        id: column
        spacing: 4
    }

    // Moves the parts of the dialog into the sheet, in their order.
    function hold() {
        for (const part of [dialog.header, dialog.contentItem, dialog.footer]) {
            if (!part)
                continue
            part.parent = column
            part.Layout.fillWidth = true
        }
    }

    Component.onCompleted: if (dialog) hold()
    onOpened: if (dialog) dialog.shownAsSheet()
    onClosed: if (dialog) dialog.done(dialog.answer)
}
