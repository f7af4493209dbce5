import QtQuick
import Sonarell.Layouts

// The bar at the top of desktop pages: the caption strip, then a row with an
// optional back or leading control, the title and the action buttons, on one
// surface whose shadow falls into an 8-pixel band below it.
Item {
    id: root

    property string caption
    property string title
    // Laid over the theme's Title Medium: {color, font} (either may be left out).
    property var titleStyle: null
    // A colour; unset (undefined) takes the theme's app-bar background.
    property var color: undefined
    // Shown in place of the default back control.
    property Item leading: null
    property bool back: false
    // Height of the surface below the caption strip.
    property real barHeight: 64
    // A number; unset takes the theme's app-bar elevation.
    property var elevation: undefined
    property list<Item> actions

    // The theme it is drawn in; a screen with a theme of its own passes it.
    property var theme: Layouts.theme
    readonly property real effectiveElevation: elevation !== undefined && elevation !== null ? elevation : theme.appBar.elevation
    readonly property bool hasColor: color !== undefined && color !== null
    readonly property color background: hasColor ? color : theme.appBar.backgroundColor
    readonly property color controlColor: !hasColor ? theme.appBar.iconColor
        : !theme.hasIconColors ? theme.iconTheme.color
        : Layouts.isDark(color) ? theme.iconColors.darkAppBarIcon : theme.iconColors.lightAppBarIcon
    readonly property color titleColor: titleStyle && titleStyle.color !== undefined ? titleStyle.color : theme.textTheme.titleMedium.color

    onLeadingChanged: if (leading) leading.parent = leadingHolder
    Component.onCompleted: if (leading) leading.parent = leadingHolder

    implicitHeight: barHeight + Layouts.captionHeight + 8
    implicitWidth: 400
    clip: true

    Rectangle {
        id: surface
        objectName: "appBarSurface"
        anchors.left: parent.left
        anchors.right: parent.right
        height: root.barHeight + Layouts.captionHeight
        color: root.background

        Column {
            anchors.left: parent.left
            anchors.right: parent.right

            DesktopCaptionBar {
                width: parent.width
                caption: root.caption
                color: root.color
            }

            Item {
                width: parent.width
                height: 64

                Row {
                    id: leftRow
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter

                    Item { width: 16; height: 1 }

                    Item {
                        id: leadingHolder
                        visible: root.leading !== null || root.back
                        width: visible ? (root.leading ? root.leading.width : backButton.width) : 0
                        height: root.leading ? root.leading.height : backButton.height
                        anchors.verticalCenter: parent.verticalCenter

                        IconButton {
                            id: backButton
                            objectName: "backButton"
                            visible: root.leading === null
                            iconName: "arrow_back"
                            iconSize: 20
                            splashRadius: 18
                            iconColor: root.controlColor
                            tooltip: AdaptiveLayoutsLocalizations.back
                            onClicked: Layouts.pop()
                        }
                    }

                    Item { width: leadingHolder.visible ? 16 : 0; height: 1 }

                    Text {
                        id: titleText
                        objectName: "appBarTitle"
                        visible: root.title.length > 0
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        // Long titles end before the actions.
                        width: Math.max(0, Math.min(implicitWidth, root.width - x - actionRow.width - 8 - 16))
                        font: root.titleStyle && root.titleStyle.font !== undefined ? root.titleStyle.font : root.theme.textTheme.titleMedium.font
                        color: root.titleColor
                    }
                }

                Row {
                    id: actionRow
                    objectName: "actionRow"
                    visible: root.actions.length > 0
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    children: root.actions
                }
            }
        }
    }

    ElevationShadow {
        objectName: "appBarShadow"
        anchors.top: surface.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        height: implicitHeight
        elevation: root.effectiveElevation
        shadowColor: root.theme.appBar.shadowColor
    }
}
