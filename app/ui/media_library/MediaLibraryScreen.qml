import QtQuick
import QtQuick.Controls

import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.State
import Sonarell.Ui
import Sonarell.Utils

// The library frame: a top bar with the tabs, the search field and the
// settings button over the shown tab or search page, the scan-progress card,
// and the no-items banner instead of the page while the library is empty.
// On the mobile layout a search bar floats over the page instead of the top
// bar; scrolling towards the end slides it out, scrolling back brings it in.
Item {
    id: screen
    objectName: "mediaLibraryScreen"

    // The routed page goes into the page area.
    default property alias content: pageArea.data
    // The scrolling view of the shown page, whose offset tints the top bar.
    property Flickable flickable: null
    property bool appBarScrolledUnder: false
    property bool floatingSortButtonVisible: false
    property alias searchField: searchField
    property alias topBar: topBar

    readonly property var library: LibraryFrame.library
    readonly property bool libraryEmpty: library !== null && library.trackCount === 0
    // The "library is empty" banner waits while a scan is still looking.
    readonly property bool noItemsShown: libraryEmpty && !library.refreshing
    readonly property int fastDuration: Layouts.theme.hasAnimationDuration ? Layouts.theme.animationDuration.fast : 0
    readonly property real captionHeight: Rendering.captionHeight
    readonly property bool mobile: Rendering.isMobile
    // Mobile: how much of the window's foot the now-playing bar covers (it
    // lies over the pages); the floating buttons stay above it.
    readonly property var mobileShell: mobile ? NowPlayingMobileNotifier.mediaLibraryShellRoute : null
    readonly property real mobileBarCover: mobileShell && mobileShell.nowPlayingBar
        ? mobileShell.nowPlayingBar.dockHeight * (1 - mobileShell.nowPlayingBarShift) : 0
    // Mobile: where the search bar's top is (0, or above the window's edge).
    property real mobileSearchBarOffset: 0
    readonly property int mediumDuration: Layouts.theme.hasAnimationDuration ? Layouts.theme.animationDuration.medium : 0

    function search(text) {
        LibraryFrame.search(text)
        refocus.interval = Layouts.theme.hasAnimationDuration ? Layouts.theme.animationDuration.medium : 300
        refocus.restart()
    }

    // Each newly shown tab starts with an untinted bar and no floating sort
    // button.
    Connections {
        target: LibraryFrame
        function onPathChanged() {
            screen.appBarScrolledUnder = false
            screen.floatingSortButtonVisible = false
            screen.mobileSearchBarOffset = 0
            Qt.callLater(screen.settleSearchBar)
            settleAfterTransition.restart()
        }
        // Ctrl+F and Ctrl+S: the desktop's search field. The mobile layout
        // does not show it, and the keys do nothing there (the hidden field
        // would take the keys typed after them).
        function onFocusSearchRequested() {
            if (!screen.mobile)
                searchField.forceActiveFocus()
        }
    }
    // The bar's tint and the floating sort button follow the scrolling
    // view's offset, also when the view is replaced (a re-sort builds a new
    // grid, which may start at its top).
    function followOffset() {
        const flickable = screen.flickable
        const scrolled = flickable !== null && flickable.contentY - flickable.originY > 0
        screen.appBarScrolledUnder = scrolled
        screen.floatingSortButtonVisible = scrolled
    }
    Connections {
        target: screen.flickable
        function onOriginYChanged() { screen.followOffset() }
        function onContentYChanged() {
            const flickable = screen.flickable
            const offset = flickable.contentY - flickable.originY
            screen.followOffset()
            if (!screen.mobile)
                return
            // The user's scrolling moves the search bar; any scroll back to
            // the start brings it in.
            if (offset <= 0)
                screen.mobileSearchBarOffset = 0
            else if (flickable.dragging || flickable.flicking)
                screen.mobileSearchBarOffset = flickable.contentY > screen.lastContentY ? -mobileSearchBar.implicitHeight : 0
            screen.lastContentY = flickable.contentY
        }
    }
    property real lastContentY: 0
    onFlickableChanged: {
        lastContentY = flickable ? flickable.contentY : 0
        followOffset()
    }

    // Mobile: a page shown again as it was left, scrolled down (a tab after
    // an album's page), keeps the search bar out as its scrolling had put
    // it: back in place it would lie over the page's header.
    Timer {
        id: settleAfterTransition
        // Once the page's transition has ended (a page shrinking back into
        // its tile moves the list under it meanwhile).
        interval: screen.mediumDuration + 50
        onTriggered: screen.settleSearchBar()
    }
    function settleSearchBar() {
        const list = screen.flickable
        if (screen.mobile && list !== null && list.contentY > list.originY)
            screen.mobileSearchBarOffset = -screen.mobileSearchBar.implicitHeight
    }

    Timer {
        id: refocus
        onTriggered: searchField.forceActiveFocus()
    }

    Item {
        id: pageArea
        objectName: "libraryPageArea"
        anchors.fill: parent
        anchors.topMargin: screen.mobile ? 0 : 64 + screen.captionHeight
        visible: !screen.noItemsShown
    }

    Loader {
        objectName: "noItemsLoader"
        anchors.fill: pageArea
        active: screen.noItemsShown
        sourceComponent: MediaLibraryNoItemsBanner {}
    }

    DesktopMediaLibraryFloatingSortButton {
        location: "/media-library/" + LibraryFrame.path
        shown: screen.floatingSortButtonVisible && !screen.mobile
    }

    DesktopRefreshIndicator {
        visible: opacity > 0 && !screen.mobile
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: 16
    }

    // The playlists tab makes playlists; every other tab rescans.
    MediaLibraryCreatePlaylistButton {
        visible: LibraryFrame.path === "playlists"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        anchors.bottomMargin: 16 + screen.mobileBarCover
        showCreatePlaylistDialog: () => Dialogs.createPlaylist()
    }
    // Not on the search page: it would lie over the results' "See all" and
    // their menus, and a rescan belongs to the tabs.
    MediaLibraryRefreshButton {
        visible: LibraryFrame.path !== "playlists" && LibraryFrame.path !== "search" && LibraryChrome.refreshAvailable
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        anchors.bottomMargin: 16 + screen.mobileBarCover
    }

    MediaLibrarySearchBar {
        id: mobileSearchBar
        visible: screen.mobile
        width: parent.width
        height: implicitHeight
        y: screen.mobileSearchBarOffset
        Behavior on y {
            enabled: screen.mediumDuration > 0
            NumberAnimation { duration: screen.mediumDuration; easing.type: Easing.InOutQuad }
        }
    }
    property alias mobileSearchBar: mobileSearchBar
    // The search screen the mobile search bar's view shows.
    property alias searchScreen: mobileSearchBar.searchScreen

    Rectangle {
        id: topBar
        objectName: "libraryTopBar"
        visible: !screen.mobile

        readonly property color plain: Rendering.colorOr(Layouts.theme.appBar.backgroundColor, "transparent")
        readonly property color tint: Rendering.colorOr(Layouts.theme.appBar.surfaceTintColor, "transparent")
        readonly property color tinted: Qt.rgba(plain.r + (tint.r - plain.r) * 0.08,
                                                plain.g + (tint.g - plain.g) * 0.08,
                                                plain.b + (tint.b - plain.b) * 0.08,
                                                plain.a + (tint.a - plain.a) * 0.08)

        anchors.left: parent.left
        anchors.right: parent.right
        height: 72 + screen.captionHeight
        clip: true
        color: screen.appBarScrolledUnder ? tinted : plain

        Behavior on color {
            enabled: screen.fastDuration > 0
            ColorAnimation { duration: screen.fastDuration }
        }

        Row {
            id: bar
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 8
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            height: 44
            spacing: 0

            // On a narrow window (1024 px with all six tabs) the search field
            // gives way first, down to the width its hint needs, then the
            // labels' size, down to 12 px, so that every visible tab shows
            // whole and takes clicks.
            readonly property real fixedWidth: actions.width + 16
            TextMetrics { id: hintMetrics; font: searchField.font; text: searchField.placeholderText }
            readonly property real minimumSearchWidth: Math.min(280, Math.ceil(hintMetrics.advanceWidth)
                + searchField.leftPadding + searchField.rightPadding + 4)
            readonly property real naturalTabsWidth: {
                let total = 0
                for (let i = 0; i < tabs.count; ++i) {
                    const item = tabs.itemAt(i)
                    if (item)
                        total += item.naturalWidth
                }
                return total
            }
            readonly property real searchWidth: Math.max(minimumSearchWidth, Math.min(280, width - fixedWidth - naturalTabsWidth))
            readonly property real tabFontSize: {
                const room = width - fixedWidth - searchWidth
                if (naturalTabsWidth <= room || naturalTabsWidth <= 0)
                    return 20
                const padding = 20 * tabs.count
                const text = naturalTabsWidth - padding
                return Math.max(12, Math.floor(20 * (room - padding) / Math.max(1, text)))
            }

            // The tabs give way first when the window is narrow: the search
            // field and the buttons always show.
            Item {
                id: tabArea
                objectName: "libraryTabArea"
                height: parent.height
                width: Math.min(tabRow.width, Math.max(0, bar.width - searchField.width - 16 - actions.width))
                clip: true

                Row {
                    id: tabRow
                    height: parent.height
                    Repeater {
                        id: tabs
                        objectName: "libraryTabs"
                        model: LibraryFrame.tabs
                        delegate: Item {
                            id: tab
                            required property var modelData
                            readonly property bool current: modelData.path === LibraryFrame.path
                            readonly property string text: Localization.uppercase(Localization[modelData.label])
                            objectName: "libraryTab-" + modelData.path
                            height: 44
                            // Wide enough for either weight, so the label never
                            // resizes, with 10 on each side: the heavy label of
                            // the current tab keeps its distance from the next.
                            width: 20 + Math.ceil(Math.max(heavy.implicitWidth, light.implicitWidth))
                            // The width at the full size of 20.
                            readonly property real naturalWidth: 20 + Math.ceil(Math.max(heavyFull.implicitWidth, lightFull.implicitWidth))

                            Label { id: heavy; visible: false; text: tab.text; textFormat: Text.PlainText; font.pixelSize: bar.tabFontSize; font.weight: 600 }
                            Label { id: light; visible: false; text: tab.text; textFormat: Text.PlainText; font.pixelSize: bar.tabFontSize; font.weight: 300 }
                            Label { id: heavyFull; visible: false; text: tab.text; textFormat: Text.PlainText; font.pixelSize: 20; font.weight: 600 }
                            Label { id: lightFull; visible: false; text: tab.text; textFormat: Text.PlainText; font.pixelSize: 20; font.weight: 300 }
                            // The label in both weights, cross-fading when the
                            // tab becomes (or stops being) the current one.
                            Repeater {
                                model: [600, 300]
                                Label {
                                    required property int modelData
                                    objectName: modelData === 600 ? "tabLabel" : "tabLabelLight"
                                    x: 10
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: tab.text
                                    textFormat: Text.PlainText
                                    font.pixelSize: bar.tabFontSize
                                    font.weight: modelData
                                    color: Layouts.theme.textTheme.bodyLarge.color
                                    opacity: tab.current === (modelData === 600) ? 1 : 0
                                    Behavior on opacity {
                                        enabled: screen.fastDuration > 0
                                        NumberAnimation { duration: screen.fastDuration; easing.type: Easing.InOutQuad }
                                    }
                                }
                            }
                            MouseArea {
                                anchors.fill: parent
                                cursorShape: Qt.PointingHandCursor
                                onClicked: LibraryFrame.selectTab(tab.modelData.path)
                            }
                        }
                    }
                }
            }

            Item {
                height: 1
                width: Math.max(0, bar.width - tabArea.width - searchField.width - 16 - actions.width)
            }
            Item { width: 8; height: 1 }

            DefaultTextFormField {
                id: searchField
                objectName: "librarySearchField"
                width: bar.searchWidth
                height: 40
                anchors.verticalCenter: parent.verticalCenter
                // The short hint: the banner's sentence never fits 280 pixels.
                placeholderText: Localization.SEARCH_HINT
                font: Layouts.theme.textTheme.bodyMedium.font
                verticalAlignment: TextInput.AlignVCenter
                rightPadding: 36
                onAccepted: screen.search(text)

                ToolButton {
                    objectName: "searchButton"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: 36
                    height: 36
                    // A magnifier, drawn: a ring and its handle.
                    contentItem: Item {
                        readonly property color ink: Rendering.colorOr(Layouts.theme.colorScheme.onSurfaceVariant, Layouts.theme.colorScheme.onSurface)
                        Rectangle {
                            x: 9; y: 8; width: 13; height: 13; radius: 6.5
                            color: "transparent"; border.width: 2; border.color: parent.ink
                        }
                        Rectangle {
                            x: 19; y: 21; width: 8; height: 2.5; radius: 1
                            rotation: 45; transformOrigin: Item.Left
                            color: parent.ink
                        }
                    }
                    ToolTip.visible: hovered
                    ToolTip.text: Localization.SEARCH
                    onClicked: screen.search(searchField.text)
                }
            }
            Item { width: 8; height: 1 }

            Row {
                id: actions
                anchors.verticalCenter: parent.verticalCenter

                UpdateButton { anchors.verticalCenter: parent.verticalCenter }
                PlayFileOrURLButton { anchors.verticalCenter: parent.verticalCenter }
                EditTagsButton { anchors.verticalCenter: parent.verticalCenter }
                IconButton {
                    id: settingsButton
                    objectName: "settingsButton"
                    anchors.verticalCenter: parent.verticalCenter
                    iconName: "settings"
                    iconSize: 20
                    splashRadius: 18
                    iconColor: Rendering.colorOr(Layouts.theme.appBar.actionsIconColor, Layouts.theme.iconTheme.color)
                    tooltip: Localization.SETTINGS
                    onClicked: Router.push("/settings")
                }
            }
        }
    }
}
