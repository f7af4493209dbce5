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

    // The folder dialog chooses the folder it shows, unless the user picked
    // one of its sub-folders there (a click on its row, or the arrow keys):
    // the toolkit's own dialog picks the first sub-folder of every folder it
    // enters and has nothing to choose in a folder without sub-folders.
    property bool ownChoice: false
    function keepShownFolder() {
        if (!folders || ownChoice || String(picker.selectedFolder) === String(picker.currentFolder))
            return
        picker.selectedFolder = picker.currentFolder
    }
    property Connections folderWatch: Connections {
        target: dressing.folders ? dressing.picker : null
        ignoreUnknownSignals: true
        function onCurrentFolderChanged() {
            dressing.ownChoice = false
            dressing.keepShownFolder()
        }
        function onSelectedFolderChanged() { dressing.keepShownFolder() }
    }

    readonly property Component row: Component {
        PickerRow {
            id: pickerRow
            dialog: dressing.picker
            showSize: !dressing.folders
            // In the folder dialog only the sub-folder the user picked is
            // marked, not the one the toolkit put its current row on.
            highlighted: ListView.isCurrentItem
                         && (!dressing.folders || String(dressing.picker.selectedFolder) === String(fileUrl))
            onPressed: if (dressing.folders) dressing.ownChoice = true
            onClicked: if (dressing.folders) dressing.picker.selectedFolder = pickerRow.fileUrl
            Keys.onPressed: (event) => {
                if (dressing.folders && [Qt.Key_Up, Qt.Key_Down, Qt.Key_PageUp, Qt.Key_PageDown,
                                         Qt.Key_Home, Qt.Key_End].includes(event.key))
                    dressing.ownChoice = true
                event.accepted = false
            }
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
        keepShownFolder()
        if (view)
            view.delegate = row
        if (filters)
            filters.contentItem = filterText.createObject(filters)
        dressCrumbs()
    }
}
