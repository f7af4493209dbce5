import QtQuick
import Sonarell.Layouts
import Sonarell.Utils

// A section caption: an optional icon, the text and an optional trailing
// view, left-aligned in a row `height` high (56 by default).
Item {
    id: root

    property string text
    // Default 24 on the desktop, 16 elsewhere.
    property real horizontalPadding: Rendering.isDesktop ? 24 : 16
    property Component icon: null
    property Component trailing: null

    readonly property var baseStyle: Layouts.theme.textTheme.titleSmall
    readonly property color textColor: Rendering.isMaterial3OrGreater ? Layouts.theme.colorScheme.primary
        : Rendering.isMobile ? Rendering.colorOr(Layouts.theme.colorScheme.onSurfaceVariant, Layouts.theme.colorScheme.onSurface)
        : baseStyle.color
    readonly property real textSize: Rendering.isDesktop ? 16 : baseStyle.size
    readonly property alias label: label

    implicitHeight: 56
    implicitWidth: row.implicitWidth + 2 * horizontalPadding

    Row {
        id: row
        anchors.left: parent.left
        anchors.leftMargin: root.horizontalPadding
        anchors.verticalCenter: parent.verticalCenter
        spacing: 0

        Loader {
            id: iconLoader
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: root.icon
            active: root.icon !== null
            visible: active
            // The icon takes the text's colour when it has one to take.
            onLoaded: {
                if (item && item.color !== undefined)
                    item.color = Qt.binding(() => root.textColor)
            }
        }

        Item {
            width: iconLoader.active ? 8 : 0
            height: 1
        }

        Text {
            id: label
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            textFormat: Text.PlainText
            font.family: root.baseStyle.font.family
            font.weight: root.baseStyle.weight
            font.pixelSize: root.textSize
            color: root.textColor
        }

        Item {
            width: trailingLoader.active ? 8 : 0
            height: 1
        }

        Loader {
            id: trailingLoader
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: root.trailing
            active: root.trailing !== null
            visible: active
        }
    }
}
