import QtQuick
import QtQuick.Controls
import Sonarell.Layouts

// The adaptive page whose body is a list of scrolling sections under a large
// title. The sections (`slivers`, the default property) stack in one
// Flickable that the page owns (`flickable`).
//
// Desktop: the large title scrolls away with the sections while a desktop app
// bar stays on top. Past 30 pixels its small title fades in; under Material 3
// the bar takes an 8 % tint as soon as the page is scrolled, under Material 2
// it rises to elevation 4 once the large title (88 high) has gone. Each change
// animates linearly over the theme's fast duration (none when 0).
// Mobile: a large collapsing app bar whose title shrinks into the toolbar.
//
// Actions are Action objects in their order: icon.name is the Material icon,
// text the tooltip (none when empty), triggered() the callback.
Item {
    id: root

    property string caption
    property string title
    default property alias slivers: sections.data
    property bool back: true
    // Shown in the app bar before the action buttons.
    property Item trailing: null
    property list<Action> actions
    property Item floatingActionButton: null
    // Shown at the bottom of the mobile app bar; the desktop layout ignores it.
    property Item appBarBottom: null
    readonly property alias flickable: scrollView

    readonly property var theme: Layouts.theme
    readonly property bool mobile: theme.layoutVariant === 2
    readonly property int fast: theme.hasAnimationDuration ? theme.animationDuration.fast : 0
    readonly property real offset: scrollView.contentY - scrollView.originY

    // The app bar's state: the design generation it was set for, and the
    // colour, elevation and small-title opacity it animates to.
    property int standard: theme.materialStandard
    property color barColorTarget: theme.appBar.backgroundColor
    property real barElevationTarget: 0
    property real titleOpacityTarget: 0

    // The animated values the bar shows.
    property color barColor: barColorTarget
    property real barElevation: barElevationTarget
    property real titleOpacity: titleOpacityTarget
    Behavior on barColor { enabled: root.fast > 0; ColorAnimation { duration: root.fast; easing.type: Easing.Linear } }
    Behavior on barElevation { enabled: root.fast > 0; NumberAnimation { duration: root.fast; easing.type: Easing.Linear } }
    Behavior on titleOpacity { enabled: root.fast > 0; NumberAnimation { duration: root.fast; easing.type: Easing.Linear } }

    implicitWidth: 640
    implicitHeight: 480

    // The page's scroll positions and its smooth mouse wheel. With a
    // page-storage key the page starts where the last one with that key was.
    readonly property alias scrollPositions: positionStore
    readonly property alias smoothWheel: wheel
    property string storageKey: ""

    function resetBar() {
        barColorTarget = theme.appBar.backgroundColor
        barElevationTarget = 0
        titleOpacityTarget = 0
    }

    // Material 3: the bar's colour at a scroll offset.
    function tintFor(p) {
        return p > 0 ? Layouts.lerpColor(theme.appBar.backgroundColor, theme.appBar.surfaceTintColor, 0.08)
                     : theme.colorScheme.surface
    }

    // Scroll changes of the page's own vertical view.
    function updateBar() {
        if (mobile)
            return
        const p = scrollView.contentY - scrollView.originY
        if (standard === 3) {
            barColorTarget = tintFor(p)
        } else if (standard === 2) {
            barElevationTarget = p > 88 ? 4 : 0
        }
        titleOpacityTarget = p > 30 ? 1 : 0
    }

    Connections {
        target: Layouts
        // A new design generation resets the bar; the next scroll sets it again.
        // Any other new theme (light and dark, say) recolours the bar at once.
        function onThemeChanged() {
            if (root.theme.materialStandard !== root.standard) {
                root.standard = root.theme.materialStandard
                root.resetBar()
            } else {
                root.barColorTarget = root.standard === 3 ? root.tintFor(root.offset) : root.theme.appBar.backgroundColor
            }
        }
    }

    function place(item, holder, margin) {
        if (!item)
            return
        item.parent = holder
        item.x = margin
        item.y = margin
    }
    // The trailing view sits in the bar of the layout in force: padded by 8
    // on the desktop, unpadded on mobile.
    function placeTrailing() {
        if (mobile)
            place(trailing, mobileTrailingHolder, 0)
        else
            place(trailing, trailingHolder, 8)
    }
    onTrailingChanged: placeTrailing()
    onMobileChanged: placeTrailing()
    onFloatingActionButtonChanged: place(floatingActionButton, fabHolder, 0)
    onAppBarBottomChanged: place(appBarBottom, bottomHolder, 0)
    Component.onCompleted: {
        standard = theme.materialStandard
        placeTrailing()
        place(floatingActionButton, fabHolder, 0)
        place(appBarBottom, bottomHolder, 0)
        if (theme.layoutVariant !== 0 && !mobile)
            Layouts.reportUnbuiltVariant("SliverContentScreen", theme.layoutVariant)
    }

    Rectangle {
        anchors.fill: parent
        color: root.theme.scaffoldBackgroundColor
    }

    DefaultFlickable {
        id: scrollView
        objectName: "scrollView"
        // Positions set from code may pass the ends; drags and flings stop there.
        boundsMovement: Flickable.FollowBoundsBehavior
        anchors.fill: parent
        anchors.topMargin: root.mobile ? 0 : 64 + Layouts.captionHeight
        contentWidth: width
        contentHeight: column.height
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        flickDeceleration: ScrollPhysics.deceleration
        maximumFlickVelocity: ScrollPhysics.maximumFlingVelocity
        clip: true
        onContentYChanged: root.updateBar()
        ScrollBar.vertical: ThemedScrollBar {}

        SmoothWheel { id: wheel; flickable: scrollView }
        ScrollPositionStore { id: positionStore }
        // The offset to restore, applied once the content is tall enough.
        property real pendingOffset: -1
        function restore() {
            const reachable = Math.min(pendingOffset, Math.max(0, contentHeight - height))
            contentY = reachable
            if (reachable === pendingOffset)
                pendingOffset = -1
        }
        Connections {
            target: scrollView
            function onContentYChanged() {
                positionStore.save("sliver-content-screen", scrollView.contentY)
                if (root.storageKey !== "")
                    PageStorage.save(root.storageKey, scrollView.contentY)
            }
            function onContentHeightChanged() {
                if (scrollView.pendingOffset >= 0)
                    scrollView.restore()
            }
        }
        Component.onCompleted: {
            let offset = positionStore.position("sliver-content-screen", 0)
            if (root.storageKey !== "")
                offset = PageStorage.position(root.storageKey, offset)
            if (offset > 0) {
                pendingOffset = offset
                restore()
            }
        }

        Column {
            id: column
            width: scrollView.width

            // Desktop: the large title. Mobile: room for the expanded app bar.
            Rectangle {
                id: largeTitle
                objectName: "largeTitle"
                visible: !root.mobile
                width: parent.width
                height: visible ? 88 : 0
                color: root.standard === 3 ? root.theme.colorScheme.surface : root.barColor

                Text {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.leftMargin: 64
                    anchors.rightMargin: 64
                    y: (parent.height - 28 - height) / 2
                    text: root.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: root.theme.textTheme.headlineMedium.font
                    color: root.theme.textTheme.headlineMedium.color
                }
            }
            Item {
                visible: root.mobile
                width: parent.width
                height: visible ? WindowInsets.top + mobileBar.maxHeight + bottomHolder.height : 0
            }

            Column {
                id: sections
                width: parent.width
            }

            // Mobile: the bottom inset, and the room of the floating button
            // with its margins: at the page's end nothing lies under it.
            Item {
                objectName: "mobileBottomRoom"
                visible: root.mobile
                width: parent.width
                height: visible ? WindowInsets.bottom + root.floatingButtonRoom : 0
            }
        }
    }
    readonly property real floatingButtonRoom: floatingActionButton && floatingActionButton.visible
        ? floatingActionButton.height + 32 : 0

    DesktopAppBar {
        id: desktopBar
        objectName: "desktopAppBar"
        visible: !root.mobile
        anchors.left: parent.left
        anchors.right: parent.right
        height: implicitHeight
        caption: root.caption
        title: root.title
        titleStyle: ({ color: Layouts.withOpacity(root.theme.textTheme.titleMedium.color, root.titleOpacity) })
        color: root.barColor
        back: root.back
        elevation: root.barElevation
        actions: [
            Row {
                Item {
                    id: trailingHolder
                    visible: root.trailing !== null
                    width: visible ? root.trailing.width + 16 : 0
                    height: visible ? root.trailing.height + 16 : 0
                    anchors.verticalCenter: parent.verticalCenter
                }
                Repeater {
                    model: root.actions
                    delegate: IconButton {
                        required property var modelData
                        anchors.verticalCenter: parent.verticalCenter
                        iconName: modelData.icon.name
                        iconSize: 20
                        splashRadius: 18
                        iconColor: root.theme.appBar.actionsIconColor
                        tooltip: modelData.text
                        enabled: modelData.enabled
                        onClicked: modelData.trigger()
                    }
                }
            }
        ]
    }

    // Mobile: the large collapsing app bar over the top of the sections.
    Rectangle {
        id: mobileBar
        objectName: "mobileAppBar"
        visible: root.mobile
        readonly property real minHeight: 64
        readonly property real maxHeight: 152
        readonly property bool scrolledUnder: root.offset > maxHeight - minHeight
        anchors.left: parent.left
        anchors.right: parent.right
        height: WindowInsets.top + Math.max(minHeight, maxHeight - Math.max(0, root.offset)) + bottomHolder.height
        color: scrolledUnder
            ? Layouts.lerpColor(root.theme.appBar.backgroundColor, root.theme.appBar.surfaceTintColor, 0.08)
            : root.theme.appBar.backgroundColor

        // Under everything on the bar: a tap on it stays the bar's, a drag on
        // it scrolls the page.
        PinnedHeaderInput { flickable: scrollView }

        ScrollUnderFlexibleSpace {
            objectName: "flexibleSpace"
            anchors.left: parent.left
            anchors.right: parent.right
            height: parent.height - bottomHolder.height
            title: root.title
            minExtent: mobileBar.minHeight + WindowInsets.top
            maxExtent: mobileBar.maxHeight + WindowInsets.top
            scrolledUnder: mobileBar.scrolledUnder
        }

        Column {
            objectName: "mobileLeading"
            visible: root.back
            x: 4
            y: WindowInsets.top
            width: 48
            Item { width: 1; height: 8 }
            IconButton {
                objectName: "backButton"
                anchors.horizontalCenter: parent.horizontalCenter
                iconName: "arrow_back"
                iconSize: 24
                splashRadius: 20
                iconColor: root.theme.appBar.iconColor
                tooltip: AdaptiveLayoutsLocalizations.back
                onClicked: Layouts.pop()
            }
        }

        Row {
            objectName: "mobileActions"
            anchors.right: parent.right
            anchors.rightMargin: 8
            y: WindowInsets.top + (mobileBar.minHeight - height) / 2
            Item {
                id: mobileTrailingHolder
                width: childrenRect.width
                height: childrenRect.height
            }
            Repeater {
                model: root.actions
                delegate: IconButton {
                    required property var modelData
                    iconName: modelData.icon.name
                    iconSize: 24
                    splashRadius: 20
                    iconColor: root.theme.appBar.actionsIconColor
                    tooltip: modelData.text
                    enabled: modelData.enabled
                    onClicked: modelData.trigger()
                }
            }
        }

        Item {
            id: bottomHolder
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            height: root.appBarBottom ? root.appBarBottom.height : 0
        }
    }

    Item {
        id: fabHolder
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        anchors.bottomMargin: 16 + (root.mobile ? WindowInsets.bottom : 0)
        width: childrenRect.width
        height: childrenRect.height
    }
}
