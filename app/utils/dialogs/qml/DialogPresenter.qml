import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs as Native
import Sonarell.Layouts
import Sonarell.Utils

// Shows the requests of Dialogs in the window that holds it; made once per
// window so that questions can be asked from the splash on.
Item {
    id: root

    // Registers this presenter with Dialogs.
    property bool register: true
    // The dialogs open now, the top-most last.
    property var openDialogs: []
    // How far the on-screen keyboard covers the window from its bottom edge;
    // the bottom sheets rise above it.
    property real keyboardHeight: Qt.inputMethod.visible ? Math.max(0, Qt.inputMethod.keyboardRectangle.height) : 0

    readonly property var kinds: ({
        message: messageComponent,
        confirmation: confirmationComponent,
        input: inputComponent,
        selection: selectionComponent,
        addToPlaylist: addToPlaylistComponent,
        resource: resourceComponent
    })

    // The surface of the pickers: the theme's dialog colour.
    readonly property color pickerSurface: Layouts.theme.dialog.color.a > 0 ? Layouts.theme.dialog.color
                                                                           : Layouts.theme.colorScheme.surface

    anchors.fill: parent

    function open(id, kind, args) {
        if (kind === "file" || kind === "folder") {
            const picker = (kind === "file" ? fileComponent : folderComponent).createObject(root, { requestId: id })
            if (kind === "file")
                picker.nameFilters = args.nameFilters
            if (args.folder)
                picker.currentFolder = args.folder
            picker.open()
            root.dressPickers()
            return
        }
        if (kind === "saveFile") {
            const saver = saveFileComponent.createObject(root, { requestId: id })
            saver.selectedFile = saver.currentFolder + "/" + encodeURIComponent(args.name)
            saver.open()
            root.dressPickers()
            return
        }
        const component = root.kinds[kind]
        if (!component) {
            console.warn("no dialog of the kind", kind)
            Dialogs.finish(id, undefined)
            return
        }
        const dialog = component.createObject(root, { requestId: id, options: args })
        dialog.done.connect(function (result) {
            root.openDialogs = root.openDialogs.filter(d => d !== dialog)
            Dialogs.finish(id, result)
            dialog.destroy()
        })
        root.openDialogs = root.openDialogs.concat([dialog])
        if (Layouts.theme.layoutVariant === 2) {
            // Mobile: a bottom sheet shows the dialog's heading, content and
            // buttons; the playlists get a sheet of their own that is dragged
            // taller.
            const sheet = kind === "addToPlaylist"
                ? playlistSheetComponent.createObject(root, { dialog: dialog })
                : sheetComponent.createObject(root, {
                    dialog: dialog,
                    keyboardHeight: Qt.binding(() => root.keyboardHeight)
                })
            dialog.sheet = sheet
            dialog.done.connect(function () { sheet.destroy() })
            // Opened once the event that asked for it (a tap on a row of an
            // open sheet) has been delivered: a drawer that sees the end of
            // that tap while it opens would take it for a swipe and close.
            Qt.callLater(function () { if (sheet) sheet.open() })
        } else {
            dialog.open()
        }
    }

    // The toolkit's file and folder dialogs open now: modal on the theme's
    // surface, with the program's rows, path bar and filter text.
    function dressPickers() {
        const found = Dialogs.dressPickers(root, root.pickerSurface)
        for (const parts of found)
            pickerDressingComponent.createObject(parts.picker, parts)
    }

    // Closes the top-most dialog as a tap outside would; false when none is
    // open or it stays.
    function closeTop() {
        if (root.openDialogs.length === 0)
            return false
        const dialog = root.openDialogs[root.openDialogs.length - 1]
        if (!dialog.dismissible)
            return false
        dialog.dismiss()
        return true
    }

    Component.onCompleted: if (register) Dialogs.presenter = root

    // The desktop choosers; a cancelled one answers nothing.
    Component {
        id: fileComponent
        Native.FileDialog {
            property int requestId: -1
            fileMode: Native.FileDialog.OpenFile
            onAccepted: { Dialogs.finish(requestId, selectedFile); destroy() }
            onRejected: { Dialogs.finish(requestId, undefined); destroy() }
        }
    }
    Component {
        id: saveFileComponent
        Native.FileDialog {
            property int requestId: -1
            fileMode: Native.FileDialog.SaveFile
            onAccepted: { Dialogs.finish(requestId, selectedFile); destroy() }
            onRejected: { Dialogs.finish(requestId, undefined); destroy() }
        }
    }
    Component {
        id: folderComponent
        Native.FolderDialog {
            property int requestId: -1
            onAccepted: { Dialogs.finish(requestId, selectedFolder); destroy() }
            onRejected: { Dialogs.finish(requestId, undefined); destroy() }
        }
    }

    Component { id: pickerDressingComponent; PickerDressing {} }
    Component { id: sheetComponent; DialogSheet {} }
    Component { id: playlistSheetComponent; PlaylistSheet {} }
    Component { id: messageComponent; MessageDialog {} }
    Component { id: confirmationComponent; ConfirmationDialog {} }
    Component { id: inputComponent; InputDialog {} }
    Component { id: selectionComponent; SelectionDialog {} }
    Component { id: addToPlaylistComponent; AddToPlaylistDialog {} }
    Component { id: resourceComponent; ResourceDialog {} }
}
