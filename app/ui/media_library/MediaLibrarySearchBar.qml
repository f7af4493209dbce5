import QtQuick
import QtQuick.Controls
import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.State
import Sonarell.Ui
import Sonarell.Utils

// The mobile library's search bar, floating over the tab: a search icon, the
// hint (or the scan's progress while the library is scanned), and the
// update, grid size and overflow buttons. Tapping it opens the search view:
// a field over the window, under which the search screen shows the results
// of the field's text as it is typed, searched again with each change.
// Submitting the field opens the search page for the text. A result opened
// from the view (a tile, a link, "see all") takes its place; going back from
// that page shows the view again with its text and results. Playing a track
// from it gives way to the grown now-playing view, and the view comes back
// when that shrinks, unless a back request (Escape) shrank it.
Item {
    id: root
    objectName: "mobileSearchBar"

    readonly property var theme: Layouts.theme
    readonly property var settings: theme.searchBar
    readonly property var library: LibraryFrame.library
    readonly property bool refreshing: library ? library.refreshing : false
    readonly property var done: library ? library.done : undefined
    readonly property real total: library ? library.total : 0
    // The query of the search page while it shows; the bar shows it in place
    // of the hint, and the search view opens with it.
    readonly property var searchPage: LibraryFrame.path === "search" ? Router.libraryPage : null
    readonly property string query: searchPage && searchPage.query && searchPage.query.query !== undefined
                                    ? String(searchPage.query.query) : ""
    readonly property bool showsQuery: !refreshing && query.length > 0
    readonly property string hint: refreshing ? LibraryFrame.progressText(done, total)
                                  : showsQuery ? query : Localization.SEARCH_HINT
    readonly property alias bar: bar
    readonly property alias gridSpanButton: gridSpanButton
    readonly property alias overflowButton: overflowButton
    readonly property alias searchView: searchView
    // The search screen shown in the view (it belongs to the library's
    // screens, which the program hands down); none shows nothing.
    property Component searchScreen: null
    // The search screen of the open view, null while none shows.
    readonly property Item searchResults: results.item

    implicitHeight: WindowInsets.top + Rendering.margin + 56

    Item {
        id: bar
        objectName: "mobileSearchBarBox"
        x: Rendering.margin
        y: WindowInsets.top + Rendering.margin
        width: root.width - 2 * Rendering.margin
        height: 56

        ElevationGlow {
            anchors.fill: parent
            elevation: root.settings.elevation
            radius: surface.radius
            shadowColor: root.settings.shadowColor.a > 0 ? root.settings.shadowColor : "black"
        }
        Rectangle {
            id: surface
            anchors.fill: parent
            radius: Math.min(height / 2, root.settings.radius)
            color: Rendering.colorOr(root.settings.backgroundColor, root.theme.cardColor)
            clip: true

            // A tap anywhere but on the buttons opens the search view.
            MouseArea {
                objectName: "mobileSearchBarTap"
                anchors.fill: parent
                onClicked: searchView.open()
            }

            MaterialIcon {
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                name: "search"
                size: 24
                color: root.theme.iconTheme.color
            }
            Text {
                objectName: "mobileSearchHint"
                x: 56
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, buttons.x - x - 4)
                text: root.hint
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: root.showsQuery ? root.settings.textStyle.font : root.settings.hintStyle.font
                color: root.showsQuery ? root.theme.colorScheme.onSurface
                     : root.settings.hintStyle.color.a > 0 ? root.settings.hintStyle.color
                     : Rendering.colorOr(root.theme.colorScheme.onSurfaceVariant, root.theme.colorScheme.onSurface)
            }
            Row {
                id: buttons
                anchors.right: parent.right
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                UpdateButton { anchors.verticalCenter: parent.verticalCenter }
                MobileGridSpanButton {
                    id: gridSpanButton
                    anchors.verticalCenter: parent.verticalCenter
                    tab: LibraryFrame.path
                }
                MobileAppBarOverflowButton {
                    id: overflowButton
                    anchors.verticalCenter: parent.verticalCenter
                }
            }

            // The scan's progress along the bar's lower edge.
            ProgressBar {
                objectName: "mobileSearchProgress"
                visible: root.refreshing
                anchors.bottom: parent.bottom
                width: parent.width
                height: 4
                readonly property var progress: LibraryFrame.progressValue(root.done, root.total)
                indeterminate: progress === undefined || progress === null
                value: indeterminate ? 0 : progress
                enabled: false
            }
        }
    }

    // Where the view was opened: the library's tab page, the top page over
    // it and the depth of the window's navigator; a page opened from the view is left back to
    // there.
    property var openedAt: null
    // The view gave way to a page opened from it (or to the grown
    // now-playing view) and comes back with this text.
    property var suspended: null
    function here() {
        const pages = Router.homePages
        return { page: pages.length > 0 ? pages[pages.length - 1] : null, library: Router.libraryPage,
                 root: Router.rootPages.length }
    }
    function resume() {
        const text = root.suspended.text
        root.suspended = null
        searchView.open()
        field.text = text
        field.selectAll()
    }
    Connections {
        target: Router
        function onChanged() {
            if (searchView.visible) {
                // A result opened from the view shows its page: the view
                // gives way until the page is left.
                root.suspended = { text: field.text, at: root.openedAt, nowPlaying: false }
                searchView.close()
                return
            }
            const s = root.suspended
            if (!s || s.nowPlaying || !s.at)
                return
            // Back on the very page it was opened over: it shows again. Once
            // that page is gone (another location was chosen), it stays shut.
            const now = root.here()
            if (now.library !== s.at.library || Router.homePages.indexOf(s.at.page) < 0)
                root.suspended = null
            else if (now.page === s.at.page && now.root === s.at.root)
                root.resume()
        }
    }
    // The now-playing view of the mobile bar grows over the window when a
    // track is played from the view: the view gives way until it shrinks
    // (its close button, a drag down). A back request (Escape, the mouse's
    // back button) that shrinks it is a step back of its own: the library
    // with the collapsed bar shows, and the view opens again, with its
    // text, from the search bar.
    readonly property var nowPlayingBar: Rendering.isMaterial3 ? NowPlayingMobileNotifier.m3NowPlayingBar
                                                               : NowPlayingMobileNotifier.m2NowPlayingBar
    readonly property bool nowPlayingGrown: nowPlayingBar ? nowPlayingBar.percentage > 0 : false
    Connections {
        target: NowPlayingMobileNotifier
        function onShrunkByBack() {
            if (root.suspended && root.suspended.nowPlaying)
                root.suspended = null
        }
    }
    onNowPlayingGrownChanged: {
        if (nowPlayingGrown && searchView.visible) {
            root.suspended = { text: field.text, at: root.openedAt, nowPlaying: true }
            searchView.close()
        } else if (!nowPlayingGrown && root.suspended && root.suspended.nowPlaying) {
            root.resume()
        }
    }

    // The search view: a field over the whole window; submitting it opens
    // the search page for the text, the back arrow, Escape or the mouse's
    // back button closes it (and only it: the page under it stays).
    Component.onCompleted: LibraryFrame.holdSearchView(searchView)
    Component.onDestruction: LibraryFrame.releaseSearchView(searchView)
    Popup {
        id: searchView
        objectName: "mobileSearchView"
        parent: Overlay.overlay
        x: 0
        y: 0
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        padding: 0
        modal: true
        focus: true
        closePolicy: Popup.CloseOnEscape
        // The field keeps its text between openings; on the search page it
        // opens with the page's query.
        onAboutToShow: {
            root.openedAt = root.here()
            textAtShow = field.text
        }
        // The text when the view began to open: what is typed while it
        // opens is kept, not selected over.
        property string textAtShow: ""
        onOpened: {
            if (field.text !== textAtShow)
                return field.forceActiveFocus()
            if (root.suspended === null && root.query.length > 0)
                field.text = root.query
            field.selectAll()
            field.forceActiveFocus()
        }

        background: Rectangle { color: root.theme.scaffoldBackgroundColor }
        contentItem: Item {
            // The search screen for the field's text, made while the view
            // is open; each change of the text starts a new search, whose
            // results replace the shown ones.
            Loader {
                id: results
                objectName: "mobileSearchResults"
                anchors.fill: parent
                anchors.topMargin: viewBar.height
                active: searchView.visible && root.searchScreen !== null
                sourceComponent: root.searchScreen
                onLoaded: {
                    if (item.listTopPadding !== undefined)
                        item.listTopPadding = 0
                    if (item.query !== undefined)
                        item.query = Qt.binding(() => field.text)
                }
            }
            Rectangle {
                id: viewBar
                objectName: "mobileSearchViewBar"
                width: parent.width
                height: WindowInsets.top + 72
                color: Rendering.colorOr(root.settings.backgroundColor, root.theme.cardColor)
                IconButton {
                    objectName: "mobileSearchBack"
                    x: 4
                    y: WindowInsets.top + 12
                    iconName: "arrow_back"
                    iconSize: 24
                    splashRadius: 20
                    tooltip: AdaptiveLayoutsLocalizations.back
                    onClicked: {
                        root.suspended = null
                        searchView.close()
                    }
                }
                TextField {
                    id: field
                    objectName: "mobileSearchField"
                    x: 56
                    y: WindowInsets.top + 8
                    width: parent.width - 72
                    height: 56
                    placeholderText: Localization.SEARCH_HINT
                    font: root.settings.textStyle.font
                    background: null
                    onAccepted: {
                        const text = field.text
                        searchView.close()
                        if (text.trim().length > 0)
                            LibraryFrame.search(text)
                    }
                }
            }
        }
    }
}
