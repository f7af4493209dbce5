pragma Singleton
import QtQuick
import QtQuick.Controls

import Sonarell.Layouts
import Sonarell.NowPlaying
import Sonarell.Ui
import Sonarell.Utils

// Opens the control panel over the window of a view: on the desktop a card
// at the bottom right, above the now-playing bar (or 16 above the window's
// bottom on the now-playing screen); on the mobile layout a bottom sheet.
// `theme`, when given, is the theme the panel is drawn in (the now-playing
// screen passes its dark one). Answers the popup, which destroys itself once
// closed; the tablet layout has none (null, and the programming error is
// printed).
QtObject {
    id: root

    // Made at the first use, by file: a type reference would make the
    // module's singleton depend on its own module.
    property Component dialog: null
    property Component sheet: null

    function show(context, theme) {
        const window = context && context.Window ? context.Window.window : null
        const parent = window ? window.contentItem : context
        const chosenTheme = theme ? theme : Layouts.theme
        if (Rendering.isMobile) {
            if (!sheet)
                sheet = Qt.createComponent("NowPlayingControlPanelSheet.qml")
            if (sheet.status !== Component.Ready) {
                console.warn("NowPlayingControlPanel:", sheet.errorString())
                return null
            }
            const drawer = sheet.createObject(parent, { theme: chosenTheme })
            drawer.closed.connect(() => drawer.destroy())
            Qt.callLater(() => drawer.open())
            return drawer
        }
        if (!Rendering.isDesktop) {
            Layouts.reportUnbuiltVariant("NowPlayingControlPanel", Layouts.theme.layoutVariant)
            return null
        }
        if (!dialog)
            dialog = Qt.createComponent("NowPlayingControlPanelDialog.qml")
        if (dialog.status !== Component.Ready) {
            console.warn("NowPlayingControlPanel:", dialog.errorString())
            return null
        }
        const segments = Router.location.split("?")[0].split("/")
        const onScreen = segments[segments.length - 1] === "now-playing"
        const popup = dialog.createObject(parent, {
            theme: chosenTheme,
            windowWidth: parent.width,
            windowHeight: parent.height,
            belowCard: onScreen ? 16 : 16 + NowPlaying.barHeight(Layouts.theme)
        })
        popup.closed.connect(() => popup.destroy())
        popup.open()
        return popup
    }
}
