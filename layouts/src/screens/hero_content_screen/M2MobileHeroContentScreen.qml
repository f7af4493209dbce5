import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Sonarell.Layouts

// The Material 2 mobile hero page: one vertical scroll view under a pinned
// header that collapses from the hero picture and the details band (in the
// item's palette colours, with the first two actions as floating buttons at
// their seam) down to a 56-high toolbar. With a hero it opens scrolled
// 192 down and glides to the top after the fast duration, over the medium
// one; only then can the user scroll. Without a hero: a large app bar with
// the subtitle under it and the first two actions as floating buttons at the
// bottom right.
Item {
    id: layout
    objectName: "m2mobile"

    required property Item screen
    readonly property var theme: screen.theme
    readonly property alias tabStack: tabStack
    readonly property alias flickable: flick
    readonly property alias header: header

    readonly property bool hasHero: screen.hero !== null
    readonly property real topInset: WindowInsets.top
    readonly property var metrics: HeroMobileGeometry.m2(width, height, topInset)
    readonly property real toolbarHeight: hasHero ? 56 : 64
    readonly property real expandedHeight: hasHero ? metrics.expandedHeight : 64 + 48
    readonly property int fastDuration: theme.hasAnimationDuration ? theme.animationDuration.fast : 0
    readonly property int mediumDuration: theme.hasAnimationDuration ? theme.animationDuration.medium : 0
    readonly property bool animated: mediumDuration > 0 && hasHero
    readonly property real introOffset: animated ? 192 : 0

    // The life of the page: opening (scrolled down, not scrollable), gliding
    // to the top, then live (scrollable, the listener follows the offset).
    property bool live: !animated
    property bool detailsVisible: !animated
    property bool heroVisible: hasHero
    // The scroll listener runs only after an intro: a static page keeps its
    // hero look.
    property bool listening: false
    // The collapsed bar has content passing under it.
    readonly property bool scrolledUnder: flick.contentY > expandedHeight - toolbarHeight

    readonly property bool hasPalette: screen.palette !== null && screen.palette !== undefined && screen.palette.length > 0
    readonly property color bandColor: hasPalette ? screen.palette[0] : theme.appBar.backgroundColor
    readonly property color accentColor: hasPalette ? screen.palette[screen.palette.length - 1] : theme.colorScheme.primary
    readonly property bool bandLight: Layouts.isLight(bandColor, theme.dark)
    readonly property color appBarIconTarget: heroVisible ? "white"
        : !theme.hasIconColors ? theme.appBar.iconColor
        : bandLight ? theme.iconColors.lightAppBarIcon : theme.iconColors.darkAppBarIcon
    readonly property color primaryTextColor: !theme.hasTextColors ? theme.textTheme.headlineSmall.color
        : bandLight ? theme.textColors.lightPrimary : theme.textColors.darkPrimary
    readonly property color secondaryTextColor: !theme.hasTextColors ? theme.textTheme.bodyMedium.color
        : bandLight ? theme.textColors.lightSecondary : theme.textColors.darkSecondary

    // The icons come in from transparent and follow the hero's visibility.
    property color appBarIconColor: "transparent"
    Binding on appBarIconColor { value: layout.appBarIconTarget }
    Behavior on appBarIconColor {
        enabled: layout.mediumDuration > 0
        ColorAnimation { duration: layout.mediumDuration }
    }

    function follow() {
        if (!listening)
            return
        const offset = flick.contentY
        detailsVisible = offset < HeroMobileGeometry.detailsThreshold
        heroVisible = hasHero && offset < metrics.heroLimit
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

            // The room under the expanded header.
            Item {
                width: 1
                height: layout.expandedHeight + layout.topInset
            }
            Label {
                objectName: "heroSubtitle"
                visible: !layout.hasHero && text.length > 0
                x: 16
                width: parent.width - 32
                topPadding: 16
                text: layout.screen.subtitle
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                maximumLineCount: 65536
                font: layout.theme.textTheme.bodyMedium.font
                color: layout.theme.textTheme.bodyMedium.color
            }
            Item { width: 1; height: 16 }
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
            // Keeps the intro offset reachable however short the content.
            Item {
                objectName: "bottomSpacer"
                width: 1
                height: layout.live ? WindowInsets.bottom + 64 : flick.height
            }
        }
    }

    // The pinned header over the scroll view.
    Rectangle {
        id: header
        objectName: "heroHeader"
        width: parent.width
        height: HeroMobileGeometry.headerHeight(layout.expandedHeight, layout.toolbarHeight, layout.topInset, flick.contentY)
        color: layout.hasHero ? layout.bandColor : layout.theme.appBar.backgroundColor
        clip: true

        // Under everything on the header: a tap on it stays the header's, a
        // drag on it scrolls the page.
        PinnedHeaderInput { flickable: flick }

        // The collapsing background: the hero over the details band, moving
        // up with the scroll.
        Item {
            id: collapsing
            visible: layout.hasHero
            width: parent.width
            height: layout.expandedHeight + layout.topInset
            y: -Math.max(0, flick.contentY)

            Item {
                id: heroArea
                objectName: "heroArea"
                width: parent.width
                height: layout.metrics.heroHeight
                clip: true
                Loader {
                    anchors.fill: parent
                    sourceComponent: layout.screen.hero
                }
                // About 26 % black at the top, gone at half the height.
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

            Item {
                id: band
                objectName: "detailsBand"
                y: heroArea.height
                width: parent.width
                height: HeroMobileGeometry.detailsBandHeight
                opacity: layout.detailsVisible ? 1 : 0
                Behavior on opacity {
                    enabled: layout.fastDuration > 0
                    NumberAnimation { duration: layout.fastDuration }
                }
                Column {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.margins: HeroMobileGeometry.detailsBandPadding
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    Label {
                        id: bandTitle
                        objectName: "bandTitle"
                        width: parent.width
                        text: layout.screen.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font: layout.theme.textTheme.headlineSmall.font
                        color: layout.primaryTextColor
                    }
                    // As many lines as the band holds under the title.
                    Label {
                        id: bandSubtitle
                        objectName: "bandSubtitle"
                        readonly property int lines: HeroMobileGeometry.subtitleLines(bandTitle.height, 4,
                                                                                       fontMetrics.height)
                        visible: text.length > 0 && lines > 0
                        width: parent.width
                        text: layout.screen.subtitle
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        elide: Text.ElideRight
                        maximumLineCount: Math.max(1, lines)
                        font.family: layout.theme.textTheme.bodyMedium.font.family
                        font.weight: layout.theme.textTheme.bodyMedium.font.weight
                        font.pixelSize: 16
                        color: layout.secondaryTextColor
                        FontMetrics {
                            id: fontMetrics
                            font: bandSubtitle.font
                        }
                    }
                }
            }

            // The first two actions at the seam of the hero and the band,
            // growing with half a turn when the details show.
            Row {
                objectName: "headerButtons"
                anchors.right: parent.right
                y: layout.metrics.buttonsRowY
                Repeater {
                    model: Math.min(2, layout.screen.actions.length)
                    delegate: Row {
                        required property int index
                        property real v: layout.detailsVisible ? 1 : 0
                        Behavior on v {
                            enabled: layout.fastDuration > 0
                            NumberAnimation { duration: layout.fastDuration; easing.type: Easing.OutCubic }
                        }
                        FloatingActionButton {
                            objectName: "headerAction"
                            width: 56
                            height: 56
                            topInset: 0
                            bottomInset: 0
                            leftInset: 0
                            rightInset: 0
                            scale: parent.v
                            rotation: (parent.v + 1) * 180
                            visible: parent.v > 0
                            iconName: layout.screen.actions[parent.index].icon.name
                            Material.background: layout.accentColor
                            faceColor: layout.accentColor
                            iconColor: Layouts.isLight(layout.accentColor) ? "#212121" : "white"
                            onClicked: layout.screen.triggerAction(parent.index)
                        }
                        Item { width: 16; height: 1 }
                    }
                }
            }
        }

        // The toolbar row: back, the title (once the hero is out of view)
        // and the actions from the third on.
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
                iconColor: layout.hasHero ? layout.appBarIconColor : layout.theme.appBar.iconColor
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
                color: layout.hasHero ? layout.primaryTextColor : layout.theme.appBar.foregroundColor
                opacity: !layout.hasHero || !layout.heroVisible ? 1 : 0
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
                    model: Math.max(0, layout.screen.actions.length - 2)
                    delegate: IconButton {
                        required property int index
                        objectName: "toolbarAction"
                        iconName: layout.screen.actions[index + 2].icon.name
                        iconSize: 24
                        splashRadius: 20
                        iconColor: layout.hasHero ? layout.appBarIconColor : layout.theme.appBar.iconColor
                        HeroIconScrim { shown: layout.hasHero && layout.heroVisible; duration: layout.mediumDuration }
                        tooltip: layout.screen.actions[index + 2].text
                        onClicked: layout.screen.triggerAction(index + 2)
                    }
                }
                Item { width: 8; height: 1 }
            }
        }
    }

    // The bar's shadow over the content: always with a hero (the bar is
    // always raised), otherwise once content passes under it.
    ElevationShadow {
        objectName: "heroHeaderShadow"
        anchors.top: header.bottom
        width: parent.width
        height: implicitHeight
        elevation: layout.hasHero || layout.scrolledUnder ? layout.theme.appBar.elevation : 0
        shadowColor: layout.theme.appBar.shadowColor
    }

    // Without a hero the first two actions float at the bottom right.
    Column {
        objectName: "floatingActions"
        visible: !layout.hasHero
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        spacing: 16
        Repeater {
            model: layout.hasHero ? 0 : Math.min(2, layout.screen.actions.length)
            delegate: FloatingActionButton {
                required property int index
                // The first at the bottom, the second above it.
                readonly property int actionIndex: Math.min(2, layout.screen.actions.length) - 1 - index
                objectName: "floatingAction"
                iconName: layout.screen.actions[actionIndex].icon.name
                tooltip: layout.screen.actions[actionIndex].text
                Material.background: actionIndex === 1 ? layout.theme.cardColor : undefined
                faceColor: actionIndex === 1 ? layout.theme.cardColor
                         : themeBackground.a > 0 ? themeBackground : Material.buttonColor
                iconColor: actionIndex === 1 ? layout.theme.colorScheme.onSurface : undefined
                onClicked: layout.screen.triggerAction(actionIndex)
            }
        }
    }

    HeroIntro {
        flickable: flick
        offset: layout.introOffset
        fastDuration: layout.fastDuration
        mediumDuration: layout.mediumDuration
        onFinished: {
            layout.detailsVisible = true
            layout.heroVisible = layout.hasHero
            layout.live = true
            layout.listening = true
            layout.follow()
        }
    }
}
