pragma Singleton
import QtQuick
import QtQuick.Controls

// Opens the queue dialog over the window of a view.
QtObject {
    id: root

    property Component dialog: Component { DesktopNowPlayingPlaylistDialog {} }

    // Opens the dialog over the context's window; answers the dialog, which
    // destroys itself when it closes.
    function show(context) {
        const window = context && context.Window ? context.Window.window : null
        const parent = window ? window.contentItem : context
        const popup = dialog.createObject(parent, { windowWidth: parent.width, windowHeight: parent.height })
        popup.closed.connect(() => popup.destroy())
        popup.open()
        return popup
    }
}
