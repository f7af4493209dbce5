import QtQuick

import Sonarell.Layouts
import Sonarell.NowPlaying
import Sonarell.Ui
import Sonarell.Utils

// The root view: the router's three nested navigators. The root one covers the
// window; the library frame and the home frame sit inside it.
Item {
    id: root
    objectName: "sonarellRoot"

    // The theme's medium animation length; 0 switches pages at once.
    property int mediumDuration: Layouts.theme.hasAnimationDuration ? Layouts.theme.animationDuration.medium : 0
    property alias rootStack: rootStack
    property alias homeShell: home

    Component { id: placeholderComponent; PlaceholderPage {} }
    Component { id: notFoundComponent; NotFoundPage {} }

    function componentFor(page) {
        return page.view === "NotFoundPage" ? notFoundComponent : placeholderComponent
    }

    HomeShell {
        id: home
        visible: false
        duration: root.mediumDuration
        componentFor: root.componentFor
    }

    // Every key the focused view does not take reaches the global shortcuts.
    KeyboardShortcutsListener {
        anchors.fill: parent

        RouterStack {
            id: rootStack
            objectName: "rootStack"
            anchors.fill: parent
            anchors.bottomMargin: nowPlayingBar.height
            duration: root.mediumDuration
            viewFor: page => page.key === "home-shell" ? home : root.componentFor(page)
            pages: Router.rootPages
        }
    }

    NowPlayingBar {
        id: nowPlayingBar
        anchors.bottom: parent.bottom
        width: parent.width
        height: implicitHeight
    }
}
