import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Qt5Compat.GraphicalEffects
import Sonarell.Layouts

// The Material 3 mobile hero page: one vertical scroll view under a large
// app bar holding the hero (its bottom corners rounded), then the title
// block, a row of large action buttons (a pill and two round ones) that
// opens once the title has faded in, the tab bar and the selected tab. With
// a hero it opens scrolled 72 down and glides to the top. Theme colours only.
Item {
    id: layout
    objectName: "m3mobile"

    required property Item screen
    readonly property var theme: screen.theme
    readonly property alias tabStack: tabStack
    readonly property alias flickable: flick
    readonly property alias header: header
    readonly property alias actionRow: actionBox

    readonly property bool hasHero: screen.hero !== null
    readonly property real topInset: WindowInsets.top
    readonly property var metrics: HeroMobileGeometry.m3(width, height, topInset, hasHero)
    readonly property real toolbarHeight: 64
    // Without a hero: the large app bar's own expanded height.
    readonly property real expandedHeight: hasHero ? Math.max(toolbarHeight, metrics.expandedHeight) : 112
    readonly property int fastDuration: theme.hasAnimationDuration ? theme.animationDuration.fast : 0
    readonly property int mediumDuration: theme.hasAnimationDuration ? theme.animationDuration.medium : 0
    readonly property int slowDuration: theme.hasAnimationDuration ? theme.animationDuration.slow : 0
    readonly property bool animated: mediumDuration > 0 && hasHero
    readonly property real introOffset: animated ? 72 : 0

    property bool live: !animated
    property bool listening: false
    property bool heroVisible: true
    property bool actionsVisible: false

    readonly property color bandColor: theme.appBar.backgroundColor
    // Once the bar has collapsed, the content passes under it: the bar then
    // takes the band colour tinted 8 % towards the app bar's surface tint,
    // so that what scrolls under it (the tab bar, the action buttons) is
    // seen to go under an edge rather than to stop short of the page's top.
    readonly property bool scrolledUnder: flick.contentY > expandedHeight - toolbarHeight
    readonly property color scrolledUnderColor: theme.appBar.surfaceTintColor.a > 0
        ? Layouts.lerpColor(bandColor, theme.appBar.surfaceTintColor, 0.08) : bandColor
    readonly property color appBarIconTarget: !hasHero ? theme.appBar.iconColor
        : heroVisible ? "white"
        : !theme.hasIconColors ? theme.appBar.iconColor
        : Layouts.isLight(bandColor, theme.dark) ? theme.iconColors.lightAppBarIcon : theme.iconColors.darkAppBarIcon
    property color appBarIconColor: "transparent"
    Binding on appBarIconColor { value: layout.appBarIconTarget }
    Behavior on appBarIconColor {
        enabled: layout.mediumDuration > 0
        ColorAnimation { duration: layout.mediumDuration }
    }

    function follow() {
        if (!listening)
            return
        heroVisible = flick.contentY < metrics.heroLimit
    }

    Rectangle {
        anchors.fill: parent
        color: layout.theme.scaffoldBackgroundColor
    }

    DefaultFlickable {
        id: flick
        objectName: "heroFlickable"
        // Positions set from code may pass the ends; drags and flings stop there.
        boundsMovement: Flickable.FollowBoundsBehavior
        anchors.fill: parent
        contentWidth: width
        contentHeight: body.height
        boundsBehavior: Flickable.StopAtBounds
        interactive: layout.live
        clip: true
        onContentYChanged: layout.follow()

        Column {
            id: body
            width: flick.width

            Item {
                width: 1
                height: layout.expandedHeight + layout.topInset
            }

            Item {
                width: parent.width
                height: titleBlock.height + (layout.hasHero ? 24 : 0) + 24
                Column {
                    id: titleBlock
                    objectName: "titleBlock"
                    x: layout.hasHero ? 28 : 16
                    y: layout.hasHero ? 24 : 0
                    width: parent.width - 2 * x
                    spacing: 4
                    opacity: 0
                    Component.onCompleted: fadeIn.start()
                    NumberAnimation {
                        id: fadeIn
                        target: titleBlock
                        property: "opacity"
                        from: 0
                        to: 1
                        duration: Math.max(0, layout.slowDuration)
                        onFinished: layout.actionsVisible = true
                    }
                    Label {
                        objectName: "heroTitle"
                        visible: layout.hasHero
                        width: parent.width
                        text: layout.screen.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font: layout.theme.textTheme.headlineSmall.font
                        color: layout.theme.textTheme.headlineSmall.color
                    }
                    Label {
                        objectName: "heroSubtitle"
                        visible: text.length > 0
                        width: parent.width
                        text: layout.screen.subtitle
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        elide: Text.ElideRight
                        maximumLineCount: 65536
                        font: layout.theme.textTheme.bodyMedium.font
                        color: layout.theme.textTheme.bodyMedium.color
                    }
                }
            }

            Item { width: 1; height: 24 }

            // The first three actions, opening once the title is in.
            Item {
                id: actionBox
                objectName: "actionRow"
                width: parent.width
                height: layout.actionsVisible && layout.screen.actions.length > 0 ? 64 : 0
                clip: true
                Behavior on height {
                    enabled: layout.mediumDuration > 0
                    NumberAnimation {
                        duration: layout.mediumDuration
                        easing.type: Easing.BezierSpline
                        easing.bezierCurve: [0.785, 0.135, 0.15, 0.86, 1, 1]
                    }
                }
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    height: 64
                    Repeater {
                        model: Math.min(3, layout.screen.actions.length)
                        delegate: Row {
                            required property int index
                            readonly property bool pill: index === 0
                            AbstractButton {
                                id: actionButton
                                objectName: parent.pill ? "pillAction" : "roundAction"
                                width: parent.pill ? Math.min(192, Math.max(64, layout.width - 32 - 2 * 72 - 8)) : 64
                                height: 64
                                focusPolicy: Qt.NoFocus
                                hoverEnabled: true
                                onClicked: layout.screen.triggerAction(parent.index)
                                background: Rectangle {
                                    radius: 32
                                    color: actionButton.parent.pill
                                        ? (layout.theme.colorScheme.primaryContainer.a > 0 ? layout.theme.colorScheme.primaryContainer : layout.theme.colorScheme.primary)
                                        : (layout.theme.colorScheme.secondaryContainer.a > 0 ? layout.theme.colorScheme.secondaryContainer : layout.theme.colorScheme.secondary)
                                    Rectangle {
                                        anchors.fill: parent
                                        radius: 32
                                        color: layout.theme.colorScheme.onSurface
                                        opacity: actionButton.pressed ? 0.12 : actionButton.hovered ? 0.08 : 0
                                    }
                                }
                                contentItem: Item {
                                    MaterialIcon {
                                        anchors.centerIn: parent
                                        name: layout.screen.actions[actionButton.parent.index].icon.name
                                        size: actionButton.parent.pill ? 28 : 24
                                        color: actionButton.parent.pill
                                            ? (layout.theme.colorScheme.onPrimaryContainer.a > 0 ? layout.theme.colorScheme.onPrimaryContainer : layout.theme.colorScheme.onPrimary)
                                            : (layout.theme.colorScheme.onSecondaryContainer.a > 0 ? layout.theme.colorScheme.onSecondaryContainer : layout.theme.colorScheme.onSecondary)
                                    }
                                }
                                ThemedToolTip {
                                    text: layout.screen.actions[actionButton.parent.index].text
                                    visible: text.length > 0 && actionButton.hovered
                                }
                            }
                            Item { width: 8; height: 1 }
                        }
                    }
                }
            }

            HeroTabBar {
                screen: layout.screen
                width: parent.width
            }
            HeroTabStack {
                id: tabStack
                screen: layout.screen
                width: parent.width
                viewportHeight: flick.height - layout.toolbarHeight - layout.topInset
            }
            Item {
                objectName: "bottomSpacer"
                width: 1
                height: layout.live ? WindowInsets.bottom + 64 : flick.height
            }
        }
    }

    Rectangle {
        id: header
        objectName: "heroHeader"
        width: parent.width
        height: HeroMobileGeometry.headerHeight(layout.expandedHeight, layout.toolbarHeight, layout.topInset, flick.contentY)
        color: layout.scrolledUnder ? layout.scrolledUnderColor : layout.bandColor
        clip: true

        // Under everything on the header: a tap on it stays the header's, a
        // drag on it scrolls the page.
        PinnedHeaderInput { flickable: flick }
        Behavior on color {
            enabled: layout.fastDuration > 0
            ColorAnimation { duration: layout.fastDuration }
        }

        // The hero under the black-to-transparent gradient, its bottom
        // corners rounded.
        Item {
            id: heroArea
            objectName: "heroArea"
            visible: layout.hasHero
            width: parent.width
            height: layout.metrics.heroHeight
            y: -Math.max(0, flick.contentY)
            // As a collapsing background does, the hero fades out over the
            // last 56 px before the bar is collapsed: the collapsed bar (and
            // its title) stands on the bar's colour alone.
            opacity: Math.max(0, Math.min(1, (header.height - layout.toolbarHeight - layout.topInset) / 56))
            layer.enabled: visible
            layer.effect: OpacityMask {
                maskSource: Item {
                    width: heroArea.width
                    height: heroArea.height
                    Rectangle { anchors.fill: parent; radius: 24 }
                    Rectangle { width: parent.width; height: Math.max(0, parent.height - 24) }
                }
            }
            Loader {
                anchors.fill: parent
                sourceComponent: layout.screen.hero
            }
            Rectangle {
                objectName: "heroGradient"
                width: parent.width
                height: parent.height / 2
                gradient: Gradient {
                    GradientStop { position: 0; color: "#42000000" }
                    GradientStop { position: 1; color: "#00000000" }
                }
            }
        }

        // Without a hero: the large title, scrolling under the toolbar.
        Label {
            objectName: "largeTitle"
            visible: !layout.hasHero
            x: 16
            y: layout.topInset + layout.expandedHeight - height - 16 - Math.max(0, flick.contentY)
            width: parent.width - 32
            text: layout.screen.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: layout.theme.textTheme.headlineSmall.font
            color: layout.theme.appBar.foregroundColor
            opacity: flick.contentY < 24 ? 1 : 0
        }

        Item {
            objectName: "heroToolbar"
            y: layout.topInset
            width: parent.width
            height: layout.toolbarHeight

            Item {
                id: leadingSlot
                x: 4
                width: 48
                height: parent.height
                function place() {
                    if (layout.screen.leading)
                        layout.screen.leading.parent = leadingSlot
                }
                Component.onCompleted: place()
                Connections {
                    target: layout.screen
                    function onLeadingChanged() { leadingSlot.place() }
                }
            }
            IconButton {
                id: backButton
                objectName: "backButton"
                visible: !layout.screen.leading && layout.screen.back
                x: 4
                anchors.verticalCenter: parent.verticalCenter
                iconName: "arrow_back"
                iconSize: 24
                splashRadius: 20
                iconColor: layout.appBarIconColor
                HeroIconScrim { shown: layout.hasHero && layout.heroVisible; duration: layout.mediumDuration }
                tooltip: AdaptiveLayoutsLocalizations.back
                onClicked: Layouts.pop()
            }
            Label {
                objectName: "toolbarTitle"
                anchors.left: parent.left
                anchors.leftMargin: backButton.visible || layout.screen.leading ? 72 : 16
                anchors.right: toolbarActions.left
                anchors.verticalCenter: parent.verticalCenter
                text: layout.screen.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: layout.theme.textTheme.titleLarge.font
                color: layout.theme.appBar.foregroundColor
                opacity: layout.hasHero ? (layout.heroVisible ? 0 : 1) : (flick.contentY < 24 ? 0 : 1)
                Behavior on opacity {
                    enabled: layout.mediumDuration > 0
                    NumberAnimation { duration: layout.mediumDuration }
                }
            }
            Row {
                id: toolbarActions
                objectName: "toolbarActions"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                Repeater {
                    model: Math.max(0, layout.screen.actions.length - 3)
                    delegate: IconButton {
                        required property int index
                        objectName: "toolbarAction"
                        iconName: layout.screen.actions[index + 3].icon.name
                        iconSize: 24
                        splashRadius: 20
                        iconColor: layout.appBarIconColor
                        HeroIconScrim { shown: layout.hasHero && layout.heroVisible; duration: layout.mediumDuration }
                        tooltip: layout.screen.actions[index + 3].text
                        onClicked: layout.screen.triggerAction(index + 3)
                    }
                }
                Item { width: 8; height: 1 }
            }
        }
    }

    HeroIntro {
        flickable: flick
        offset: layout.introOffset
        fastDuration: layout.fastDuration
        mediumDuration: layout.mediumDuration
        onFinished: {
            layout.heroVisible = true
            layout.live = true
            layout.listening = true
            layout.follow()
        }
    }
}
