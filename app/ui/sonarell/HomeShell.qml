import QtQuick

import Sonarell.Layouts
import Sonarell.NowPlaying
import Sonarell.State
import Sonarell.Ui
import Sonarell.Utils

// The frame around every library location: its navigator holds the library
// frame with the tabs, and the detail pages pushed over it; the now-playing
// bar is docked under them. On the mobile layout the bar lies over the pages
// (which reach down to the bottom navigation, so that a hidden bar leaves no
// empty band), and the bottom navigation between the tabs sits under both
// while a tab is shown.
Item {
    id: shell
    objectName: "homeShell"

    property int duration: 300
    // The component that shows a page (page => Component).
    property var componentFor
    property alias stack: homeStack
    property alias libraryShell: library
    property alias selectionToolbar: selectionToolbar
    // The height of the now-playing bar docked under the routed pages.
    readonly property real nowPlayingBarHeight: nowPlayingBar.dockHeight
    property alias nowPlayingBar: nowPlayingBar
    property alias navigationBar: navigationBar
    readonly property bool mobile: Rendering.isMobile
    // The tab shown, when the location is one of the library's tabs.
    readonly property bool onTab: ["albums", "tracks", "artists", "genres", "folders", "playlists"]
        .indexOf(Router.location.split("?")[0].split("/").pop()) >= 0
    // The height of the mobile navigation bar under the bar and the pages.
    readonly property real navigationBarHeight: navigationBarBox.visible ? navigationBarBox.height : 0

    // Mobile: how far the now-playing bar is pushed below its place (1 out
    // of sight, 0 in place), and the navigation bar's visible fraction; both
    // driven through the mobile now-playing notifier. The bar starts out of
    // sight: opening a queue, choosing a tab or scrolling a page back
    // towards its start shows it.
    property bool nowPlayingBarHidden: true
    property real nowPlayingBarShift: 1
    property bool navigationBarHidden: false
    property real navigationBarFraction: 1
    Behavior on nowPlayingBarShift {
        enabled: shell.duration > 0
        NumberAnimation { duration: 300; easing.type: Easing.InOutQuad }
    }
    NumberAnimation {
        id: navigationBarSlide
        target: shell
        property: "navigationBarFraction"
        duration: 300
        easing.type: Easing.InOutQuad
    }
    Timer {
        id: navigationBarDelay
        interval: 300
        property real to: 1
        onTriggered: {
            navigationBarSlide.to = to
            navigationBarSlide.restart()
        }
    }
    function mobileShowNowPlayingBar() {
        if (!nowPlayingBarHidden)
            return
        nowPlayingBarHidden = false
        nowPlayingBarShift = 0
    }
    function mobileHideNowPlayingBar() {
        if (nowPlayingBarHidden)
            return
        nowPlayingBarHidden = true
        nowPlayingBarShift = 1
    }
    function mobileShowBottomNavigationBar() {
        if (!navigationBarHidden)
            return
        navigationBarHidden = false
        navigationBarDelay.to = 1
        navigationBarDelay.restart()
    }
    function mobileHideBottomNavigationBar() {
        if (navigationBarHidden)
            return
        navigationBarHidden = true
        navigationBarDelay.to = navigationBar.implicitHeight > 0 ? WindowInsets.bottom / navigationBar.implicitHeight : 0
        navigationBarDelay.restart()
    }
    function mobileSetBottomNavigationBarVisibility(fraction) {
        if (navigationBarHidden && fraction === 1)
            return
        navigationBarSlide.stop()
        const f = navigationBarHidden
            ? (navigationBar.implicitHeight > 0 ? WindowInsets.bottom / navigationBar.implicitHeight : 0) : 1
        navigationBarFraction = Math.max(0, Math.min(1, fraction)) * f
    }
    Component.onCompleted: if (mobile) NowPlayingMobileNotifier.mediaLibraryShellRoute = shell
    onMobileChanged: if (mobile) NowPlayingMobileNotifier.mediaLibraryShellRoute = shell

    // The user's scrolling shows and hides the now-playing bar: of the tab
    // or search page in the library frame, or of the page pushed over it
    // (an album's, an artist's, a genre's or a playlist's page), which names
    // its scrolling view as `flickable`.
    readonly property Item shownPage: homeStack.currentItem
    MobileNowPlayingBarScrollNotifier {
        enabled: shell.mobile
        flickable: !shell.mobile ? null
                 : !shell.shownPage || shell.shownPage === library ? library.screen.flickable
                 : shell.shownPage.flickable instanceof Flickable ? shell.shownPage.flickable : null
    }

    LibraryShell {
        id: library
        visible: false
        duration: shell.duration
        componentFor: shell.componentFor
    }

    RouterStack {
        id: homeStack
        objectName: "homeStack"
        anchors.fill: parent
        anchors.bottomMargin: (shell.mobile ? 0 : nowPlayingBar.dockHeight) + shell.navigationBarHeight
        duration: shell.duration
        viewFor: page => page.key === "library-shell" ? library : shell.componentFor(page)
        pages: Router.homePages
    }

    SelectionToolbar {
        id: selectionToolbar
        visible: opacity > 0 && !shell.mobile
        x: 16
        anchors.bottom: parent.bottom
        anchors.bottomMargin: nowPlayingBar.dockHeight + shell.navigationBarHeight + 16
    }

    // On the mobile layout the bar stands on the navigation bar and grows
    // over it, up to the window's height: its height is the window's
    // whatever the navigation bar shows (which fades with the bar's growth;
    // a height that followed it would feed back into the growth), and the
    // part above the window stays empty. Scrolling a tab slides it out below
    // and back.
    NowPlayingBar {
        id: nowPlayingBar
        anchors.bottom: parent.bottom
        anchors.bottomMargin: shell.navigationBarHeight
        width: parent.width
        height: mobile ? parent.height : implicitHeight
        // All the way out of sight, it is not shown at all.
        visible: !shell.mobile || shell.nowPlayingBarShift < 1
        transform: Translate {
            y: shell.mobile ? (nowPlayingBar.implicitHeight + shell.navigationBarHeight) * shell.nowPlayingBarShift : 0
        }
    }

    // Clipped to its visible fraction.
    Item {
        id: navigationBarBox
        visible: shell.mobile && shell.onTab && shell.navigationBarFraction > 0
        anchors.bottom: parent.bottom
        width: parent.width
        height: navigationBar.implicitHeight * shell.navigationBarFraction
        clip: true
        MobileNavigationBar {
            id: navigationBar
            width: parent.width
            height: implicitHeight
        }
    }

    // Mobile: the selection's toolbar (its first three actions, the rest
    // under MORE) on a panel the user can drag anywhere between the window's
    // top and bottom insets; it starts centred above the bars. It belongs to
    // the library: it fades out as the now-playing bar grows over the pages
    // (by half way, as the navigation bar does) and is gone while the grown
    // view is shown, whose controls it would cover.
    readonly property real nowPlayingGrowth: nowPlayingBar.mobileBar && nowPlayingBar.mobileBar.visible
        ? nowPlayingBar.mobileBar.percentage : 0
    Item {
        id: mobileSelectionPanel
        objectName: "mobileSelectionPanel"
        visible: shell.mobile && mobileSelectionToolbar.opacity > 0 && shell.nowPlayingGrowth < 0.5
        opacity: Math.max(0, Math.min(1, 1 - 2 * shell.nowPlayingGrowth))
        width: 292
        height: 56
        x: Math.max(0, (shell.width - width) / 2)
        y: Math.max(WindowInsets.top + 8,
                    shell.height - nowPlayingBar.dockHeight * (1 - shell.nowPlayingBarShift)
                    - shell.navigationBarHeight - 16 - height)

        SelectionToolbar {
            id: mobileSelectionToolbar
            objectName: "mobileSelectionToolbar"
            x: 8
            limit: 3
            animate: false
        }
        DragHandler {
            objectName: "mobileSelectionDrag"
            target: mobileSelectionPanel
            xAxis.minimum: 0
            xAxis.maximum: Math.max(0, shell.width - mobileSelectionPanel.width)
            yAxis.minimum: WindowInsets.top + 8
            yAxis.maximum: Math.max(WindowInsets.top + 8, shell.height - WindowInsets.bottom - 8 - mobileSelectionPanel.height)
        }
    }
    property alias mobileSelectionPanel: mobileSelectionPanel
}
