import QtQuick

import Sonarell.Layouts
import Sonarell.Ui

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

    RouterStack {
        id: rootStack
        objectName: "rootStack"
        anchors.fill: parent
        duration: root.mediumDuration
        viewFor: page => page.key === "home-shell" ? home : root.componentFor(page)
        pages: Router.rootPages
    }
}
