import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material as M
import Sonarell.Layouts

// The frame of every standard dialog: modal, centred over the window, closed
// by a tap outside or Escape when dismissible. It reports `result` once, when
// it has closed. On the mobile layout the presenter shows it in a DialogSheet.
Dialog {
    id: root

    // The request this dialog answers (for the validator of an input).
    property int requestId: -1
    property var options: ({})
    property bool dismissible: true
    // What the dialog answers; set by its buttons before closing.
    property var answer: undefined

    // The bottom sheet that shows this dialog on the mobile layout, or null
    // while it shows itself.
    property var sheet: null
    // How far a sheet indents the content from its sides (a text: as far as
    // the heading's text; a list of rows: not at all).
    property real sheetContentInset: 0

    signal done(var result)
    // The sheet holding the dialog has opened.
    signal shownAsSheet()

    // Closes the dialog, or the sheet that shows it.
    function dismiss() {
        if (root.sheet)
            root.sheet.close()
        else
            root.close()
    }

    parent: Overlay.overlay
    // The style follows the theme as the window does: on the mobile layout
    // the dialog's parts are shown in a sheet while the dialog itself never
    // opens, so its controls (the radio buttons) would not inherit the
    // window's dark style.
    M.Material.theme: Layouts.theme.dark ? M.Material.Dark : M.Material.Light
    M.Material.accent: Layouts.theme.colorScheme.secondary
    M.Material.primary: Layouts.theme.colorScheme.primary
    M.Material.foreground: Layouts.theme.colorScheme.onSurface
    // Its controls stand on the dialog's surface, not on the page.
    M.Material.background: Layouts.theme.dialog.color.a > 0 ? Layouts.theme.dialog.color
                                                            : Layouts.theme.colorScheme.surface
    anchors.centerIn: parent
    // The buttons show their labels as given (the texts come cased per the
    // theme): the style does not upper-case them.
    font.capitalization: Font.MixedCase
    modal: true
    focus: true
    title: options.title !== undefined ? options.title : ""
    closePolicy: dismissible ? (Popup.CloseOnEscape | Popup.CloseOnPressOutside) : Popup.NoAutoClose
    width: Math.min(parent ? parent.width - 48 : 560, 560)
    background: DialogBackground { isDialog: true; footer: root.footer }

    header: Label {
        text: root.title
        textFormat: Text.PlainText
        visible: root.title.length > 0
        wrapMode: Text.Wrap
        padding: 24
        bottomPadding: 8
        font: Layouts.theme.textTheme.titleLarge.font
        color: Layouts.theme.colorScheme.onSurface
    }

    onClosed: root.done(root.answer)
}
