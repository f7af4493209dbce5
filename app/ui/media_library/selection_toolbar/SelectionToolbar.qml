import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material as M

import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.State
import Sonarell.Ui
import Sonarell.Utils

// The floating toolbar over the selected tracks: one button per action on
// a stadium card, and a button that clears the selection. Hidden, and letting
// clicks through, while nothing is selected or the library is scanning.
Item {
    id: toolbar
    objectName: "selectionToolbar"

    // Only the first `limit` actions as buttons (-1: all), the rest in MORE.
    property int limit: -1
    property bool animate: true

    readonly property var library: LibraryFrame.library
    readonly property bool scanning: library ? library.refreshing : false
    readonly property bool shown: !Selection.empty && !scanning
    readonly property var colorScheme: Layouts.theme.colorScheme
    readonly property bool material3: Rendering.isMaterial3OrGreater
    readonly property color backgroundColor: material3 ? Rendering.colorOr(colorScheme.primaryContainer, colorScheme.primary) : colorScheme.primary
    readonly property color foregroundColor: material3 ? Rendering.colorOr(colorScheme.onPrimaryContainer, colorScheme.onPrimary) : colorScheme.onPrimary
    readonly property color fabBackgroundColor: material3 ? colorScheme.tertiaryContainer : Rendering.colorOr(colorScheme.surfaceContainerHighest, colorScheme.surface)
    readonly property color fabForegroundColor: material3 ? colorScheme.onTertiaryContainer : colorScheme.onSurface
    readonly property int actionCount: 6
    readonly property int buttonCount: limit < 0 ? actionCount : Math.min(limit, actionCount)

    implicitWidth: row.implicitWidth
    implicitHeight: 56
    opacity: shown ? 1 : 0
    visible: opacity > 0
    enabled: opacity > 0

    Behavior on opacity {
        enabled: toolbar.animate && Layouts.theme.hasAnimationDuration
        NumberAnimation { duration: Layouts.theme.hasAnimationDuration ? Layouts.theme.animationDuration.fast : 0; easing.type: Easing.InOutQuad }
    }

    TracksMenuProvider {
        id: provider
        fromSelection: true
    }

    Menu {
        id: moreMenu
        objectName: "selectionMoreMenu"
        // Drawn plain where shader effects are not (the style's surface
        // is its shadow's layer, and nothing at all without it).
        background: DialogBackground {
            implicitWidth: 200
            implicitHeight: 48
            elevation: 8
            color: Layouts.theme.popupMenu.color.a > 0 ? Layouts.theme.popupMenu.color : Layouts.theme.colorScheme.surface
        }
        // The theme's menu colour, not the page's (black in a dark theme).
        M.Material.background: Layouts.theme.popupMenu.color.a > 0 ? Layouts.theme.popupMenu.color : Layouts.theme.colorScheme.surface
        property bool chosen: false
        Repeater {
            model: { Localization.PLAY_ALL; return provider.popupMenuItems().slice(toolbar.buttonCount) }
            MenuItem {
                required property var modelData
                text: modelData.label
                onTriggered: provider.handlePopupMenuAction(modelData.value)
            }
        }
    }

    Row {
        id: row
        spacing: 8

        Rectangle {
            id: card
            objectName: "selectionToolbarCard"
            height: 56
            width: buttons.implicitWidth + 16
            radius: height / 2
            color: toolbar.backgroundColor

            Row {
                id: buttons
                anchors.centerIn: parent
                spacing: 4

                Repeater {
                    model: toolbar.buttonCount
                    ToolButton {
                        required property int index
                        objectName: "selectionAction" + index
                        focusPolicy: Qt.NoFocus
                        width: 40
                        height: 40
                        // The action's Material icon, by its ligature name.
                        contentItem: Label {
                            objectName: "selectionActionIcon"
                            text: provider.icon(index)
                            textFormat: Text.PlainText
                            color: toolbar.foregroundColor
                            font.family: "Material Icons"
                            font.pixelSize: 24
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                        }
                        ToolTip.visible: hovered
                        ToolTip.text: { Localization.PLAY_ALL; return provider.label(index) }
                        onClicked: provider.handlePopupMenuAction(index)
                    }
                }
                ToolButton {
                    objectName: "selectionMore"
                    focusPolicy: Qt.NoFocus
                    visible: toolbar.buttonCount < toolbar.actionCount
                    width: 40
                    height: 40
                    contentItem: Label {
                        text: "keyboard_control"
                        textFormat: Text.PlainText
                        color: toolbar.foregroundColor
                        font.family: "Material Icons"
                        font.pixelSize: 24
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    ToolTip.visible: hovered
                    ToolTip.text: Localization.MORE
                    onClicked: moreMenu.popup()
                }
            }
        }

        RoundButton {
            objectName: "clearSelection"
            focusPolicy: Qt.NoFocus
            anchors.verticalCenter: card.verticalCenter
            width: 40
            height: 40
            palette.button: toolbar.fabBackgroundColor
            contentItem: Label {
                text: "close"
                textFormat: Text.PlainText
                color: toolbar.fabForegroundColor
                font.family: "Material Icons"
                font.pixelSize: 24
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle { radius: width / 2; color: toolbar.fabBackgroundColor }
            ToolTip.visible: hovered
            ToolTip.text: Localization.CLEAR_SELECTION
            onClicked: Selection.clear()
        }
    }
}
