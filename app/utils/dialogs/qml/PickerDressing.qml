import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// Dresses one of the toolkit's file or folder dialogs, whose parts cannot be
// styled when it is declared: its rows become the program's (names cut with
// an ellipsis, the size and the date apart on any width); the path bar
// shows folder names as plain text ("&" is a letter, not a mnemonic), cuts a
// name longer than the bar with an ellipsis and shows only whole names at
// its start; the name filter shows its text cut with an ellipsis. Made by
// the presenter with the parts Dialogs.dressPickers() hands out, as a child
// of the dialog.
QtObject {
    id: dressing

    required property QtObject picker
    // A folder dialog (folders only, no sizes, no filters).
    property bool folders: false
    required property Item view
    property Item crumbs: null
    property Item filters: null

    // The text a label shows for a name: "&" stands for itself.
    function plain(name) {
        return String(name).replace(/&/g, "&&")
    }

    function dressCrumbs() {
        if (!crumbs)
            return
        const bar = crumbs.contentItem
        for (let i = 0; i < crumbs.count; ++i) {
            const crumb = crumbs.itemAt(i)
            if (!crumb || crumb.folderName === undefined)
                continue
            crumb.objectName = "pickerCrumb"
            crumb.text = plain(crumb.folderName)
        }
        for (let i = 0; i < crumbs.count; ++i) {
            const part = crumbs.itemAt(i)
            if (!part)
                continue
            if (part.folderName !== undefined) {
                // A name longer than the bar is cut by the button's label.
                part.width = Qt.binding(() => Math.min(part.implicitWidth, bar ? bar.width : part.implicitWidth))
            }
            // A crumb or separator the bar has scrolled partly out at its
            // start is not drawn (a glyph's fragment would show there), nor a
            // separator after a crumb that is not.
            const before = part.folderName === undefined && i > 0 ? crumbs.itemAt(i - 1) : null
            part.opacity = Qt.binding(() => (!bar || part.x + 0.5 >= bar.contentX)
                                             && (!before || before.opacity > 0) ? 1 : 0)
            part.enabled = Qt.binding(() => part.opacity > 0)
        }
        Qt.callLater(dressing.showPathEnd)
    }

    // The bar shows the end of the path, the folder shown: it showed it
    // before the names were cut to its width.
    function showPathEnd() {
        const bar = crumbs ? crumbs.contentItem : null
        if (bar && bar.positionViewAtEnd)
            bar.positionViewAtEnd()
    }

    readonly property Component row: Component {
        PickerRow {
            dialog: dressing.picker
            showSize: !dressing.folders
        }
    }

    readonly property Component filterText: Component {
        // Asks for no more width than the style's box does: the dialog is
        // as wide as its parts ask.
        Item {
            implicitWidth: 120
            implicitHeight: shown.implicitHeight
            Label {
                id: shown
                objectName: "pickerFilterText"
                readonly property Item box: dressing.filters
                anchors.fill: parent
                text: box.displayText
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                verticalAlignment: Text.AlignVCenter
                padding: 6
                leftPadding: box.mirrored ? 0 : 12
                rightPadding: box.mirrored ? 12 : 0
                color: box.enabled ? box.Material.foreground : box.Material.hintTextColor
            }
        }
    }

    property Connections crumbsWatch: Connections {
        target: dressing.crumbs
        function onCountChanged() { Qt.callLater(dressing.dressCrumbs) }
    }
    property Connections pathWatch: Connections {
        target: dressing.crumbs ? dressing.crumbs.contentItem : null
        ignoreUnknownSignals: true
        function onContentWidthChanged() { Qt.callLater(dressing.showPathEnd) }
        function onWidthChanged() { Qt.callLater(dressing.showPathEnd) }
    }

    Component.onCompleted: {
        if (view)
            view.delegate = row
        if (filters)
            filters.contentItem = filterText.createObject(filters)
        dressCrumbs()
    }
}
