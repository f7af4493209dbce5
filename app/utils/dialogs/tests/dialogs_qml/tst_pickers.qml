import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtTest
import Sonarell.Layouts
import Sonarell.Utils
import DialogsTest

// The toolkit's own file and folder dialogs as the presenter shows them, in
// windows of a desktop and of a phone: what their rows, path bar and filter
// show, and that their rows still choose.
Item {
    id: root
    width: 800
    height: 600

    Component {
        id: windowComponent
        ApplicationWindow {
            property alias presenter: windowPresenter
            property bool dark: false
            visible: true
            Material.theme: dark ? Material.Dark : Material.Light
            Material.accent: Layouts.theme.colorScheme.secondary
            Material.foreground: Layouts.theme.colorScheme.onSurface
            Material.background: Layouts.theme.scaffoldBackgroundColor
            DialogPresenter { id: windowPresenter; register: false }
        }
    }

    TextMetrics { id: metrics }

    TestCase {
        id: test
        name: "Pickers"
        when: windowShown

        property var window: null
        property string folder: ""
        readonly property string longName: "Track 1 - a title that is really quite long so that it will never "
                                           + "fit in the row of the picker, however wide.mp3"
        readonly property string ampersand: "Symphonies & Other Works"
        property int nextId: 9000

        function initTestCase() {
            folder = TestHost.makePickerFolder()
            verify(folder.length > 0)
        }

        function cleanup() {
            for (const name of ["QQuickFileDialogImpl", "QQuickFolderDialogImpl"]) {
                const picker = TestHost.openPicker(name)
                if (picker)
                    picker.reject()
            }
            tryVerify(() => !TestHost.openPicker("QQuickFileDialogImpl") && !TestHost.openPicker("QQuickFolderDialogImpl"))
            window = null
            TestHost.useDarkTheme(false)
        }

        // The contrast ratio of a text colour drawn on an opaque surface.
        function contrast(fg, bg) {
            const lin = c => c <= 0.03928 ? c / 12.92 : Math.pow((c + 0.055) / 1.055, 2.4)
            const mix = (a, b) => a * fg.a + b * (1 - fg.a)
            const lum = (r, g, b) => 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b)
            const one = lum(mix(fg.r, bg.r), mix(fg.g, bg.g), mix(fg.b, bg.b))
            const two = lum(bg.r, bg.g, bg.b)
            return (Math.max(one, two) + 0.05) / (Math.min(one, two) + 0.05)
        }

        function url(path) {
            return "file://" + path.split("/").map(encodeURIComponent).join("/")
        }

        // Opens a picker of the kind ("file" or "folder") in a window of the
        // size, at the folder; returns the toolkit's dialog once its listing
        // shows.
        function openPicker(kind, width, height, at, dark) {
            TestHost.useDarkTheme(dark === true)
            window = createTemporaryObject(windowComponent, root, { width: width, height: height, dark: dark === true })
            verify(window)
            tryVerify(() => window.active || window.visible)
            const args = kind === "saveFile" ? { name: "cover.jpg" }
                : kind === "file"
                ? { nameFilters: ["Audio files and playlists (*.aac *.ac3 *.adt *.adts *.aiff *.amr *.ec3 *.flac *.m4a "
                                  + "*.m4r *.m3u *.mp3 *.oga *.ogg *.ogx *.opus *.wav *.wma *.wpl *.zpl *.AAC *.AC3)"],
                    folder: url(at) }
                : {}
            window.presenter.open(nextId++, kind, args)
            const className = kind === "folder" ? "QQuickFolderDialogImpl" : "QQuickFileDialogImpl"
            tryVerify(() => TestHost.openPicker(className) !== null)
            const picker = TestHost.openPicker(className)
            if (kind !== "file")
                picker.currentFolder = url(at)
            tryVerify(() => rows(picker).length > 0)
            waitForRendering(picker.contentItem)
            return picker
        }

        // The rows laid out in the listing.
        function rows(picker) {
            const view = picker.contentItem
            const found = []
            const items = view.contentItem.children
            for (let i = 0; i < items.length; ++i) {
                const item = items[i]
                if (item.fileName !== undefined && item.visible)
                    found.push(item)
            }
            return found
        }
        function rowOf(picker, name) {
            for (const row of rows(picker)) {
                if (row.fileName === name)
                    return row
            }
            return null
        }

        // The texts drawn inside an item (any depth), visible ones only.
        function texts(item) {
            const found = []
            const walk = (node) => {
                if (!node || !node.visible || node.opacity === 0)
                    return
                if (node.truncated !== undefined && node.text !== undefined && node.text.length > 0)
                    found.push(node)
                for (let i = 0; i < node.children.length; ++i)
                    walk(node.children[i])
            }
            walk(item)
            return found
        }
        function rectIn(item, within) {
            const p = item.mapToItem(within, 0, 0)
            return { x: p.x, y: p.y, right: p.x + item.width, bottom: p.y + item.height }
        }
        function meet(a, b) {
            return a.x < b.right - 0.5 && b.x < a.right - 0.5 && a.y < b.bottom - 0.5 && b.y < a.bottom - 0.5
        }

        function test_rows_data() {
            return [
                { tag: "desktop", width: 800, height: 600 },
                { tag: "desktop, dark", width: 800, height: 600, dark: true },
                { tag: "phone", width: 412, height: 915 },
                { tag: "small phone", width: 360, height: 640 }
            ]
        }
        // Every row's texts stay inside the row and apart from each other:
        // a name too long for the row ends in an ellipsis, the size and the
        // date never overlap.
        function test_rows(data) {
            const picker = openPicker("file", data.width, data.height, folder, data.dark)
            tryVerify(() => rowOf(picker, longName) !== null && rowOf(picker, "short.mp3") !== null)
            for (const row of rows(picker)) {
                const shown = texts(row.contentItem)
                verify(shown.length >= 2, row.fileName)
                const box = rectIn(row.contentItem, row)
                for (let i = 0; i < shown.length; ++i) {
                    const a = rectIn(shown[i], row)
                    const drawn = a.x + shown[i].contentWidth
                    verify(a.x >= box.x - 0.5 && Math.min(a.right, drawn) <= box.right + 0.5,
                           row.fileName + ": \"" + shown[i].text + "\" ends at " + Math.min(a.right, drawn)
                           + " past " + box.right)
                    for (let j = i + 1; j < shown.length; ++j)
                        verify(!meet(a, rectIn(shown[j], row)),
                               row.fileName + ": \"" + shown[i].text + "\" and \"" + shown[j].text + "\" overlap")
                }
            }
            // A file past 2 GiB gives its size.
            const big = rowOf(picker, "big.flac")
            verify(big)
            const size = big.locale.formattedDataSize(3 * 1024 * 1024 * 1024)
            verify(texts(big.contentItem).some(t => t.text === size),
                   texts(big.contentItem).map(t => t.text).join(", ") + " do not give " + size)
            // The size and the date are readable on the dialog's surface:
            // a contrast of 4.5:1 at least.
            const surface = picker.background.color
            for (const line of texts(big.contentItem).filter(t => t.text !== "big.flac")) {
                const ratio = contrast(line.color, surface)
                verify(ratio >= 4.5, "\"" + line.text + "\" in " + line.color + " on " + surface + ": " + ratio.toFixed(2))
            }
            const name = texts(rowOf(picker, longName).contentItem).filter(t => t.text === longName)
            compare(name.length, 1)
            verify(name[0].truncated, "the long name is cut")
            compare(name[0].elide, Text.ElideRight)
            compare(name[0].textFormat, Text.PlainText)
        }

        function test_filterText_data() {
            return test_rows_data().concat([{ tag: "desktop, dark", width: 800, height: 600, dark: true }])
        }
        // The filter shows its text cut with an ellipsis inside its box.
        function test_filterText(data) {
            const picker = openPicker("file", data.width, data.height, folder, data.dark)
            const box = (function find(node) {
                if (!node)
                    return null
                if (node.displayText !== undefined && node.popup !== undefined)
                    return node
                for (let i = 0; i < node.children.length; ++i) {
                    const found = find(node.children[i])
                    if (found)
                        return found
                }
                return null
            })(picker.footer)
            verify(box, "the filter box")
            const shown = texts(box.contentItem).filter(t => t.text === box.displayText)
            compare(shown.length, 1, "the filter's text is drawn by a text that can be cut")
            verify(shown[0].truncated)
            compare(shown[0].elide, Text.ElideRight)
            const r = rectIn(shown[0], box)
            verify(r.x >= 0 && r.right <= box.width - box.indicator.width + 0.5)
            // The buttons beside it stand on the dialog's surface, not on a
            // box of the page's colour.
            const buttons = (function find(node) {
                if (!node)
                    return null
                if (node.standardButtons !== undefined && node.background)
                    return node
                for (let i = 0; i < node.children.length; ++i) {
                    const found = find(node.children[i])
                    if (found)
                        return found
                }
                return null
            })(picker.footer)
            verify(buttons, "the button box")
            verify(Qt.colorEqual(buttons.background.color, window.presenter.pickerSurface),
                   buttons.background.color + " is not " + window.presenter.pickerSurface)
        }

        function test_pathBar_data() {
            return [
                { tag: "file, desktop", kind: "file", width: 800, height: 600 },
                { tag: "folder, desktop", kind: "folder", width: 800, height: 600 },
                { tag: "file, phone", kind: "file", width: 412, height: 915 },
                { tag: "folder, phone", kind: "folder", width: 412, height: 915 }
            ]
        }
        // The path bar names the folder as it is called, "&" included, and
        // draws only whole names (none cut at its edges) and separators
        // between them.
        function test_pathBar(data) {
            const picker = openPicker(data.kind, data.width, data.height, folder + "/" + ampersand)
            const bar = (function find(node) {
                if (!node)
                    return null
                if (node.upButton !== undefined && node.contentItem && node.count !== undefined)
                    return node
                for (let i = 0; i < node.children.length; ++i) {
                    const found = find(node.children[i])
                    if (found)
                        return found
                }
                return null
            })(picker.header)
            verify(bar, "the path bar")
            tryVerify(() => bar.count > 2)
            const last = bar.itemAt(bar.count - 1)
            compare(last.folderName, ampersand)
            // Its label draws the name as wide as the name is: no "&" taken
            // for a mnemonic (and dropped), none doubled.
            metrics.font = last.font
            metrics.text = ampersand
            tryVerify(() => texts(last).some(t => Math.abs(t.contentWidth - metrics.advanceWidth) < 1), 5000,
                      "the last crumb is " + texts(last).map(t => t.contentWidth).join(", ") + " wide, not "
                      + metrics.advanceWidth)
            // Once laid out, every part drawn lies wholly inside the bar.
            const view = bar.contentItem
            const cut = () => {
                for (let i = 0; i < bar.count; ++i) {
                    const part = bar.itemAt(i)
                    if (!part.visible || part.opacity === 0)
                        continue
                    const r = rectIn(part, view)
                    if (r.x < -0.5 || r.right > view.width + 0.5)
                        return "part " + i + " (" + (part.folderName || "separator") + ") at " + r.x + ".." + r.right
                            + " in a bar of " + view.width
                    const before = i > 0 ? bar.itemAt(i - 1) : null
                    if (part.folderName === undefined && (!before || before.opacity === 0 || !before.visible))
                        return "separator " + i + " is drawn after no name (" + (before ? before.opacity + " " + before.visible + " " + before.folderName : "none") + ")"
                }
                return ""
            }
            tryVerify(() => cut() === "", 5000, cut())
        }

        // The rows still choose: a double click on a folder opens it, one on
        // a file picks it and closes the dialog.
        function test_rowsChoose() {
            const picker = openPicker("file", 800, 600, folder)
            tryVerify(() => rowOf(picker, ampersand) !== null)
            mouseDoubleClickSequence(rowOf(picker, ampersand))
            tryVerify(() => decodeURIComponent(String(picker.currentFolder)).endsWith("/" + ampersand))
            tryVerify(() => rowOf(picker, longName) !== null && rowOf(picker, ampersand) === null)
            waitForRendering(picker.contentItem)
            mouseDoubleClickSequence(rowOf(picker, longName))
            tryVerify(() => !picker.visible)
            verify(decodeURIComponent(String(picker.selectedFile)).endsWith("/" + ampersand + "/" + longName))
        }

        // The folder dialog chooses the folder it shows until the user picks
        // one of its sub-folders: none of them is marked before, and OPEN
        // can be pressed in a folder that has none.
        function test_folderChoosesTheFolderShown() {
            const picker = openPicker("folder", 800, 600, folder + "/" + ampersand)
            tryVerify(() => rowOf(picker, "Disc 1") !== null)
            const open = (function find(node) {
                if (!node)
                    return null
                if (node.text === "Open" && node.clicked !== undefined)
                    return node
                for (let i = 0; i < node.children.length; ++i) {
                    const found = find(node.children[i])
                    if (found)
                        return found
                }
                return null
            })(picker.footer)
            verify(open, "the Open button")
            tryCompare(picker, "selectedFolder", picker.currentFolder)
            verify(open.enabled)
            verify(!rowOf(picker, "Disc 1").highlighted, "the sub-folder is marked before it was picked")
            mouseClick(rowOf(picker, "Disc 1"))
            tryVerify(() => decodeURIComponent(String(picker.selectedFolder)).endsWith("/" + ampersand + "/Disc 1"))
            verify(rowOf(picker, "Disc 1").highlighted)
            // Inside it: no sub-folders, and the folder itself is chosen.
            picker.currentFolder = url(folder + "/" + ampersand + "/Disc 1")
            tryCompare(picker, "selectedFolder", picker.currentFolder)
            tryVerify(() => open.enabled)
        }

        // The save dialog's rows are the program's too: a click on one
        // takes its name.
        function test_saveRows() {
            const picker = openPicker("saveFile", 800, 600, folder)
            tryVerify(() => rowOf(picker, "short.mp3") !== null)
            const row = rowOf(picker, "short.mp3")
            compare(row.objectName, "pickerRow")
            mouseClick(row)
            tryVerify(() => decodeURIComponent(String(picker.selectedFile)).endsWith("/short.mp3"))
        }
    }
}
