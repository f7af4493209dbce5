import QtQuick
import QtQuick.Controls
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
    anchors.centerIn: parent
    // The buttons show their labels as given (the texts come cased per the
    // theme): the style does not upper-case them.
    font.capitalization: Font.MixedCase
    modal: true
    focus: true
    title: options.title !== undefined ? options.title : ""
    closePolicy: dismissible ? (Popup.CloseOnEscape | Popup.CloseOnPressOutside) : Popup.NoAutoClose
    width: Math.min(parent ? parent.width - 48 : 560, 560)
    background: DialogBackground {}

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
