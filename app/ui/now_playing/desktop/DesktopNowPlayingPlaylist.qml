pragma Singleton
import QtQuick
import QtQuick.Controls

// Opens the queue dialog over the window of a view.
QtObject {
    id: root

    // Made at the first use, by file: a type reference would make the
    // module's singleton depend on its own module.
    property Component dialog: null

    // Opens the dialog over the context's window; answers the dialog, which
    // destroys itself when it closes.
    function show(context) {
        const window = context && context.Window ? context.Window.window : null
        const parent = window ? window.contentItem : context
        if (!dialog)
            dialog = Qt.createComponent("DesktopNowPlayingPlaylistDialog.qml")
        const popup = dialog.createObject(parent, { windowWidth: parent.width, windowHeight: parent.height,
                                                   destroyWhenClosed: true })
        popup.open()
        return popup
    }
}
