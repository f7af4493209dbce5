import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sonarell.Layouts

// The page of one library item: a hero picture, a title and a subtitle, the
// item's actions and one or more tabbed lists of its contents.
//
// The page is a record of its data; the layout is picked by the theme's
// layout variant and design generation (a Loader over the desktop layouts,
// another over the mobile ones).
// A variant or generation without a layout of its own shows the Material 2
// desktop layout and is reported once; it never fails.
//
// Actions are Action objects in their order: icon.name is the Material icon,
// text its label (tooltip or button text; none when empty). Tapping one calls
// trigger() and emits actionTriggered with the selected tab's index. The
// first three are the page's buttons, the rest sit in the app-bar band.
//
// The item's colours (palette: first colour for the band, last for the
// hero's frame, Material 2 only) appear once the page is on screen: after the
// medium animation duration a colour animation (ease-out) takes the band
// there over the medium duration and the frame over the slow one; with a
// zero medium duration they show at once. Qt Quick has no shared-element
// flight between pages: the hero cross-fades with the page transition.
Item {
    id: root

    property var palette: null
    property bool framed: true
    property Component hero: null
    property string caption: "Sonarell Music"
    property string title
    property string subtitle
    property Item leading: null
    property bool back: true
    property list<Action> actions
    property var tabLabels: [""]
    property list<Item> tabChildren
    // The window the body box is sized against; the page's own size when the
    // page is not in a window.
    property real windowWidth: Window.window ? Window.window.width : width
    property real windowHeight: Window.window ? Window.window.height : height

    readonly property var theme: Layouts.theme
    readonly property bool material3: theme.materialStandard === 3
    readonly property bool mobile: theme.layoutVariant === 2
    readonly property string layout: mobile ? (material3 ? "m3mobile" : "m2mobile")
                                            : (material3 ? "m3desktop" : "m2desktop")
    // The mobile layouts' one scroll view, of which the tab content is a
    // section (null on the desktop, where each tab scrolls by itself).
    readonly property Flickable pageFlickable: mobileBody.item ? mobileBody.item.flickable : null
    readonly property alias mobileLayout: mobileBody
    readonly property int tabCount: Math.max(1, tabLabels ? tabLabels.length : 1)
    // The selected tab, kept inside the tabs when their number shrinks.
    property int selectedTab: 0
    readonly property int currentTab: Math.max(0, Math.min(selectedTab, tabCount - 1))

    readonly property int mediumDuration: theme.hasAnimationDuration ? theme.animationDuration.medium : 0
    readonly property int slowDuration: theme.hasAnimationDuration ? theme.animationDuration.slow : 0
    // Set once the page has been on screen for the medium duration.
    property bool revealed: mediumDuration <= 0
    readonly property bool hasPalette: palette !== null && palette !== undefined && palette.length > 0
    readonly property color bandTarget: !revealed ? theme.appBar.backgroundColor
        : material3 ? theme.appBar.backgroundColor
        : hasPalette ? palette[0]
        : theme.dark ? theme.appBar.backgroundColor : "black"
    readonly property color frameTarget: !revealed ? theme.appBar.backgroundColor
        : material3 ? (theme.colorScheme.primaryContainer.a > 0 ? theme.colorScheme.primaryContainer
                                                                 : theme.colorScheme.primary)
        : hasPalette ? palette[palette.length - 1]
        : theme.appBar.backgroundColor
    // The body box: (window − 136) × (window − 96) for Material 2, (window −
    // 136) × window for Material 3, capped at 1440 × 720 and at the space
    // inside the margins (96 above, 16 below).
    readonly property size bodySize: Qt.size(
        Math.max(0, Math.min(windowWidth - 136, 1440, width)),
        Math.max(0, Math.min(material3 ? windowHeight : windowHeight - 96, 720, height - 96 - 16)))

    signal actionTriggered(int actionIndex, int tabIndex)

    function triggerAction(index) {
        const tab = currentTab
        actionTriggered(index, tab)
        actions[index].trigger()
    }

    implicitWidth: 1280
    implicitHeight: 800

    Timer {
        id: reveal
        interval: root.mediumDuration
        running: !root.revealed && root.visible
        onTriggered: root.revealed = true
    }

    Component.onCompleted: {
        if (theme.layoutVariant !== 0 && theme.layoutVariant !== 2)
            Layouts.reportUnbuiltVariant("HeroContentScreen", theme.layoutVariant)
    }

    Rectangle {
        anchors.fill: parent
        color: root.theme.scaffoldBackgroundColor
    }

    // The band across the top of the page: the desktop's, made only there.
    Loader {
        objectName: "heroBandLoader"
        anchors.left: parent.left
        anchors.right: parent.right
        active: !root.mobile
        sourceComponent: Component {
            DesktopAppBar {
                id: band
                objectName: "heroBand"
                width: parent ? parent.width : 0
                // One third of the window high, the caption strip included.
                barHeight: Math.max(0, root.windowHeight / 3 - Layouts.captionHeight - 8)
                height: implicitHeight
                caption: root.caption
                leading: root.leading
                back: root.back
                color: bandColor
                property color bandColor: root.theme.appBar.backgroundColor
                Binding on bandColor { value: root.bandTarget }
                Behavior on bandColor {
                    ColorAnimation { duration: root.revealed && root.mediumDuration > 0 ? root.mediumDuration : 0; easing.type: Easing.OutCubic }
                }
                actions: [
                    Row {
                        objectName: "bandActions"
                        Repeater {
                            model: root.actions.length > 3 ? root.actions.length - 3 : 0
                            delegate: IconButton {
                                required property int index
                                readonly property var bandAction: root.actions[index + 3]
                                objectName: "bandAction"
                                iconName: bandAction.icon.name
                                iconSize: 20
                                splashRadius: 18
                                tooltip: bandAction.text
                                iconColor: root.theme.hasIconColors
                                    ? (Layouts.isDark(band.bandColor) ? root.theme.iconColors.darkAppBarIcon
                                                                      : root.theme.iconColors.lightAppBarIcon)
                                    : undefined
                                onClicked: root.triggerAction(index + 3)
                            }
                        }
                        Item { width: 8; height: 1 }
                    }
                ]
            }
        }
    }

    // The hero's frame colour, animated over the slow duration.
    property color frameColor: theme.appBar.backgroundColor
    Binding on frameColor { value: root.frameTarget }
    Behavior on frameColor {
        ColorAnimation { duration: root.revealed && root.slowDuration > 0 ? root.slowDuration : 0; easing.type: Easing.OutCubic }
    }

    Loader {
        id: body
        objectName: "heroBody"
        x: (root.width - width) / 2
        y: 96 + Math.max(0, (root.height - 96 - 16 - height) / 2)
        width: root.bodySize.width
        height: root.bodySize.height
        active: !root.mobile
        sourceComponent: root.material3 ? m3 : m2
        onLoaded: root.placeTabs()
    }

    Loader {
        id: mobileBody
        objectName: "heroMobileBody"
        anchors.fill: parent
        active: root.mobile
        sourceComponent: root.material3 ? m3mobile : m2mobile
        onLoaded: root.placeTabs()
    }
    Component {
        id: m2mobile
        M2MobileHeroContentScreen { screen: root }
    }
    Component {
        id: m3mobile
        M3MobileHeroContentScreen { screen: root }
    }

    function placeTabs() {
        const host = root.mobile ? mobileBody.item : body.item
        const stack = host ? host.tabStack : null
        if (!stack)
            return
        for (let i = 0; i < tabChildren.length; ++i) {
            if (tabChildren[i])
                tabChildren[i].parent = stack
        }
    }
    onTabChildrenChanged: placeTabs()

    // The title takes up to two lines; a longer one shows whole in a
    // tooltip on hover. The subtitle wraps and is shown whole.
    component TitleBlock: Column {
        property int titleLines: 2
        spacing: 8
        Label {
            id: heroTitle
            objectName: "heroTitle"
            width: parent.width
            text: root.title
            textFormat: Text.PlainText
            font: root.theme.textTheme.headlineSmall.font
            color: root.theme.textTheme.headlineSmall.color
            elide: Text.ElideRight
            wrapMode: parent.titleLines > 1 ? Text.Wrap : Text.NoWrap
            maximumLineCount: parent.titleLines
            TruncatedTextToolTip {
                objectName: "heroTitleToolTip"
                text: root.title
                truncated: heroTitle.truncated
            }
        }
        Label {
            objectName: "heroSubtitle"
            width: parent.width
            text: root.subtitle
            textFormat: Text.PlainText
            font: root.theme.textTheme.bodyMedium.font
            color: root.theme.textTheme.bodyMedium.color
            wrapMode: Text.Wrap
        }
    }

    component Tabs: ColumnLayout {
        property alias tabStack: stack
        property bool fillTabs: false
        spacing: 0
        TabBar {
            id: tabBar
            objectName: "heroTabBar"
            visible: root.tabCount > 1
            Layout.fillWidth: !parent.fillTabs ? false : true
            Layout.leftMargin: parent.fillTabs ? 0 : 8
            Layout.rightMargin: parent.fillTabs ? 0 : 8
            currentIndex: root.currentTab
            Repeater {
                model: root.tabCount > 1 ? root.tabLabels : []
                delegate: TabButton {
                    required property var modelData
                    required property int index
                    text: modelData
                    onClicked: root.selectedTab = index
                    width: implicitWidth
                }
            }
        }
        StackLayout {
            id: stack
            objectName: "heroTabStack"
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: root.currentTab
        }
    }

    Component {
        id: m2
        Card {
            id: m2card
            objectName: "m2desktop"
            property alias tabStack: tabs.tabStack
            color: root.framed ? undefined : "transparent"
            elevation: root.framed ? undefined : 0
            RowLayout {
                anchors.fill: parent
                spacing: 0
                Item {
                    objectName: "heroColumn"
                    visible: root.hero !== null
                    Layout.fillHeight: true
                    Layout.fillWidth: true
                    Layout.preferredWidth: 4
                    clip: true
                    Rectangle {
                        anchors.fill: parent
                        visible: root.framed
                        color: root.frameColor
                    }
                    Loader {
                        anchors.fill: parent
                        anchors.margins: root.framed ? 24 : 0
                        sourceComponent: root.hero
                    }
                }
                Rectangle {
                    visible: root.hero !== null && root.framed
                    Layout.fillHeight: true
                    width: 1
                    color: root.theme.dividerColor
                }
                Item {
                    visible: root.hero !== null && !root.framed
                    width: 16
                }
                Card {
                    Layout.fillHeight: true
                    Layout.fillWidth: true
                    Layout.preferredWidth: 7
                    elevation: root.framed ? 0 : undefined
                    color: root.framed ? "transparent" : undefined
                    ColumnLayout {
                        anchors.fill: parent
                        spacing: 0
                        Item {
                            Layout.fillWidth: true
                            implicitHeight: titleBlock.implicitHeight + 48
                            TitleBlock {
                                id: titleBlock
                                anchors.fill: parent
                                anchors.margins: 24
                                // Texts end before the buttons in the corner.
                                anchors.rightMargin: headerActions.width > 0 ? headerActions.width + 24 : 24
                            }
                            Row {
                                id: headerActions
                                objectName: "headerActions"
                                anchors.right: parent.right
                                anchors.bottom: parent.bottom
                                anchors.margins: 12
                                spacing: 8
                                Repeater {
                                    model: Math.min(3, root.actions.length)
                                    delegate: FloatingActionButton {
                                        required property int index
                                        objectName: "headerAction"
                                        iconName: root.actions[index].icon.name
                                        tooltip: root.actions[index].text
                                        onClicked: root.triggerAction(index)
                                    }
                                }
                            }
                        }
                        Rectangle {
                            Layout.fillWidth: true
                            height: 1
                            color: root.theme.dividerColor
                        }
                        Tabs {
                            id: tabs
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                        }
                    }
                }
            }
        }
    }

    Component {
        id: m3
        Item {
            objectName: "m3desktop"
            property alias tabStack: tabs3.tabStack
            RowLayout {
                anchors.fill: parent
                spacing: 8
                Card {
                    objectName: "heroColumn"
                    visible: root.hero !== null
                    Layout.fillHeight: true
                    Layout.fillWidth: true
                    Layout.preferredWidth: 4
                    Rectangle {
                        anchors.fill: parent
                        color: root.frameColor
                    }
                    ColumnLayout {
                        anchors.fill: parent
                        anchors.margins: 36
                        spacing: 24
                        Loader {
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            sourceComponent: root.hero
                        }
                        TitleBlock {
                            Layout.fillWidth: true
                            titleLines: 2
                        }
                    }
                }
                ColumnLayout {
                    Layout.fillHeight: true
                    Layout.fillWidth: true
                    Layout.preferredWidth: 7
                    spacing: 8
                    Card {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        ColumnLayout {
                            anchors.fill: parent
                            spacing: 0
                            TitleBlock {
                                visible: root.hero === null
                                Layout.fillWidth: true
                                Layout.margins: 24
                                titleLines: 2
                            }
                            Rectangle {
                                visible: root.hero === null
                                Layout.fillWidth: true
                                height: 1
                                color: root.theme.dividerColor
                            }
                            Tabs {
                                id: tabs3
                                fillTabs: true
                                Layout.fillWidth: true
                                Layout.fillHeight: true
                            }
                        }
                    }
                    Row {
                        objectName: "headerActions"
                        spacing: 8
                        Repeater {
                            model: Math.min(3, root.actions.length)
                            delegate: ThemedButton {
                                required property int index
                                objectName: "headerAction"
                                kind: index === 0 ? "filled" : "outlined"
                                icon.name: root.actions[index].icon.name
                                text: root.actions[index].text
                                onClicked: root.triggerAction(index)
                            }
                        }
                    }
                }
            }
        }
    }
}
