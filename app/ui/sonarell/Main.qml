import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

import Sonarell.Layouts
import Sonarell.Ui
import Sonarell.Utils as Utils

// The application's one window. The loader holds the splash view while the
// application starts, then the root view, or the error view when starting
// failed. A view that cannot be built is reported and replaced by the error
// view; an error view that cannot be built falls back to plain Qt Quick.
ApplicationWindow {
    id: window
    objectName: "sonarellWindow"

    width: 1024
    height: 600
    title: "Sonarell"
    // The splash and error views are dark whatever the settings say; the
    // root view wears the theme in force.
    readonly property bool themed: AppView.view === AppView.Root
    readonly property var theme: Layouts.theme

    color: AppView.view === AppView.Splash ? "#6200ea" : (themed ? theme.scaffoldBackgroundColor : "#121212")
    font: themed ? theme.textTheme.bodyMedium.font : Qt.application.font

    Material.theme: themed ? (theme.dark ? Material.Dark : Material.Light) : Material.Dark
    Material.accent: themed ? theme.colorScheme.secondary : "#ffffff"
    Material.primary: themed ? theme.colorScheme.primary : "#272727"
    Material.foreground: themed ? theme.colorScheme.onSurface : "#ffffff"
    Material.background: themed ? theme.scaffoldBackgroundColor : "#121212"

    property alias content: content

    // Modal popups darken the page, in the dark theme too.
    readonly property ModalScrims modalScrims: ModalScrims { overlay: window.Overlay.overlay }

    function fileOf(view) {
        switch (view) {
        case AppView.Splash: return "../splash/SplashApp.qml"
        case AppView.Root: return "Sonarell.qml"
        case AppView.Error: return "../exception/ExceptionApp.qml"
        }
        return ""
    }

    function showView(view) {
        const file = fileOf(view)
        if (file === "") {
            content.sourceComponent = null
            return
        }
        const component = Qt.createComponent(Qt.resolvedUrl(file), Component.PreferSynchronous)
        if (component.status !== Component.Ready) {
            AppView.reportLoadFailure(file, component.errorString())
            return
        }
        content.sourceComponent = component
        if (content.status === Loader.Error || !content.item)
            AppView.reportLoadFailure(file, "its root item could not be created")
    }

    Loader {
        id: content
        objectName: "contentLoader"
        anchors.fill: parent
        focus: true
        onLoaded: {
            if (AppView.view === AppView.Error) {
                item.errorText = Qt.binding(() => AppView.errorText)
                item.stackTrace = Qt.binding(() => AppView.stackTrace)
            }
        }
    }

    Component {
        id: fallbackComponent
        ExceptionFallback {
            errorText: AppView.errorText
            stackTrace: AppView.stackTrace
        }
    }

    AppMessageDialog {
        id: messageDialog
        objectName: "messageDialog"
        onClosed: AppView.messageClosed()
    }

    Connections {
        target: AppView
        function onMessageRequested(title, text, button) {
            messageDialog.title = title
            messageDialog.text = text
            messageDialog.button = button
            messageDialog.open()
        }
        function onMessageCloseRequested() { messageDialog.close() }
        function onViewChanged() { window.showView(AppView.view) }
        function onErrorViewFailed() { content.sourceComponent = fallbackComponent }
    }

    // The standard dialogs, from the splash on.
    Utils.DialogPresenter {}

    Component.onCompleted: showView(AppView.view)
}
