import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material as M
import QtQuick.Layouts
import Sonarell.Layouts

// A standard dialog shown as a modal bottom sheet (elevation 8): the dialog's
// heading, content and buttons stacked along the bottom edge, or the parts
// the dialog names for a sheet (`sheetParts`, with a `sheetTopGap` above
// them). The sheet rises above the on-screen keyboard. A tap outside, a swipe
// down or Escape close it when the dialog is dismissible; closing reports the
// dialog's answer as the dialog itself would.
Drawer {
    id: sheet
    objectName: "dialogSheet"

    property var dialog: null
    // The height of the on-screen keyboard over the window's bottom edge.
    property real keyboardHeight: 0
    readonly property bool dismissible: dialog ? dialog.dismissible : true
    readonly property var parts: !dialog ? []
        : dialog.sheetParts !== undefined ? dialog.sheetParts
        : [dialog.header, dialog.contentItem, dialog.footer]
    readonly property real windowHeight: parent ? parent.height : column.implicitHeight

    parent: Overlay.overlay
    edge: Qt.BottomEdge
    modal: true
    focus: true
    interactive: dismissible
    closePolicy: dismissible ? (Popup.CloseOnEscape | Popup.CloseOnPressOutside) : Popup.NoAutoClose
    width: parent ? parent.width : 0
    height: Math.min(column.implicitHeight + topPadding + bottomPadding,
                     windowHeight * 0.8 + keyboardHeight, windowHeight)
    padding: 8
    leftPadding: 8
    rightPadding: 8
    topPadding: 8 + (dialog && dialog.sheetTopGap !== undefined ? dialog.sheetTopGap : 0)
    bottomPadding: 8 + Math.max(0, keyboardHeight)
    M.Material.elevation: 8
    // The sheet's surface (and what stands on it) in the theme's bottom-sheet
    // colour: a grey card over the black page of a dark theme.
    readonly property color surfaceColor: Layouts.theme.bottomSheet.color.a > 0 ? Layouts.theme.bottomSheet.color
                                        : Layouts.theme.materialStandard === 3 ? Layouts.theme.colorScheme.surface
                                        : Layouts.theme.cardColor
    M.Material.background: surfaceColor
    // Drawn plain where shader effects are not (the style's surface is its
    // shadow's layer, and nothing at all without it).
    background: DialogBackground {
        elevation: 8
        color: sheet.surfaceColor
    }

    contentItem: ColumnLayout {
        id: column
        spacing: 4
    }

    // Moves the parts of the dialog into the sheet, in their order.
    function hold() {
        for (const part of sheet.parts) {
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
