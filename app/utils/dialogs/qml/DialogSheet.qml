import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material as M
import Sonarell.Layouts

// A standard dialog shown as a modal bottom sheet (elevation 8): the dialog's
// heading, content and buttons stacked along the bottom edge, or the parts
// the dialog names for a sheet (`sheetParts`, with a `sheetTopGap` above
// them). The sheet rises above the on-screen keyboard. A tap outside, a swipe
// down or Escape close it when the dialog is dismissible; closing reports the
// dialog's answer as the dialog itself would.
//
// The whole sheet fits the window, its buttons included: the heading and
// the buttons keep their height and the content between them scrolls when
// it is taller than the room left. While the content (or a list in it)
// scrolls, drags go to it and not to the sheet.
//
// The dialog lays out its own heading, content and buttons whenever its
// size changes (widths, positions), which would fight the sheet's layout
// over the same items: the sheet takes them from the dialog (`held` keeps
// them by name); the dialog goes with the sheet.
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
    readonly property real windowHeight: parent ? parent.height : 0
    // The dialog's own parts the sheet shows: header, content and footer
    // (each null when the sheet does not show it).
    property var held: ({ header: null, content: null, footer: null })
    // The part that scrolls when the sheet is too short for it: the
    // content, or the first part for a dialog that names its parts.
    readonly property Item scrolled: contentFrame.item
    // True while the content, or a list inside it, can be scrolled: the
    // sheet leaves the drags to it then.
    readonly property bool contentScrolls: contentFrame.contentHeight > contentFrame.height + 0.5
        || (dialog !== null && dialog.contentScrolls === true)
    // The height the sheet may take: four fifths of the window above the
    // keyboard (a tap above it closes it), within the window.
    readonly property real maximumHeight: Math.min(windowHeight, windowHeight * 0.8 + Math.max(0, keyboardHeight))
    // The parts' natural heights and the gaps between them, without the
    // scrolled part's own.
    readonly property real fixedHeight: (before.visible ? before.implicitHeight + column.spacing : 0)
        + (after.visible ? after.implicitHeight + column.spacing : 0)

    parent: Overlay.overlay
    edge: Qt.BottomEdge
    modal: true
    focus: true
    // (A list that scrolls keeps the drags that start on it: it holds on to
    // them once it moves, before the sheet would take them. The sheet stays
    // interactive, or it would not close on Escape or a tap outside.)
    interactive: dismissible
    closePolicy: dismissible ? (Popup.CloseOnEscape | Popup.CloseOnPressOutside) : Popup.NoAutoClose
    width: parent ? parent.width : 0
    height: Math.min(column.implicitHeight + topPadding + bottomPadding, maximumHeight)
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

    contentItem: Column {
        id: column
        spacing: 4
        // The heading (or the parts before the scrolled one).
        Column {
            id: before
            visible: children.length > 0
            width: parent.width
            spacing: column.spacing
        }
        Flickable {
            id: contentFrame
            objectName: "dialogSheetContent"
            property Item item: null
            width: parent.width
            // All of the content when it fits; else what is left between
            // the heading and the buttons.
            height: !item ? 0 : Math.max(0, Math.min(item.implicitHeight, sheet.maximumHeight - sheet.topPadding
                                                                          - sheet.bottomPadding - sheet.fixedHeight))
            implicitHeight: height
            contentWidth: width
            contentHeight: item ? item.implicitHeight : 0
            clip: contentHeight > height + 0.5
            interactive: contentHeight > height + 0.5
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: contentFrame.interactive ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }
        }
        // The buttons (or the parts after the scrolled one).
        Column {
            id: after
            visible: children.length > 0
            width: parent.width
            spacing: column.spacing
        }
    }

    // Takes the dialog's part from it: the dialog no longer lays it out.
    function take(part) {
        if (!dialog || !part)
            return
        const taken = Object.assign({}, held)
        if (part === dialog.header) {
            taken.header = part
            dialog.header = null
        } else if (part === dialog.footer) {
            taken.footer = part
            dialog.footer = null
        } else if (part === dialog.contentItem) {
            taken.content = part
            dialog.contentItem = placeholder.createObject(column, { visible: false })
            // The dialog hides the content item it lets go.
            part.visible = true
        }
        held = taken
    }

    // Moves the parts of the dialog into the sheet, in their order: the
    // content (or the first named part) into the scrolling frame, what
    // comes before it above, the rest below.
    function hold() {
        const list = sheet.parts.filter(part => !!part)
        let scrolledIndex = dialog.sheetParts !== undefined ? 0 : list.indexOf(dialog.contentItem)
        if (scrolledIndex < 0)
            scrolledIndex = 0
        for (let i = 0; i < list.length; ++i) {
            const part = list[i]
            take(part)
            if (i === scrolledIndex) {
                // A text stands under the heading's text, as in the dialog.
                const inset = dialog.sheetContentInset !== undefined ? dialog.sheetContentInset : 0
                part.parent = contentFrame.contentItem
                part.x = inset
                part.y = 0
                part.width = Qt.binding(() => Math.max(0, contentFrame.width - 2 * inset))
                part.height = Qt.binding(() => part.implicitHeight)
                contentFrame.item = part
            } else {
                part.parent = i < scrolledIndex ? before : after
                part.width = Qt.binding(() => sheet.availableWidth)
            }
        }
    }

    Component {
        id: placeholder
        Item {}
    }

    Component.onCompleted: if (dialog) hold()
    onOpened: if (dialog) dialog.shownAsSheet()
    onClosed: if (dialog) dialog.done(dialog.answer)
}
