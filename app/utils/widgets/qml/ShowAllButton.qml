import QtQuick
import QtQuick.Controls
import Sonarell.Layouts
import Sonarell.Localization

// A see-all link: a list icon and SEE_ALL in the primary colour; clicked is
// the tap.
AbstractButton {
    id: root

    focusPolicy: Qt.NoFocus
    hoverEnabled: true
    padding: 8
    implicitWidth: contentItem.implicitWidth + leftPadding + rightPadding
    implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    background: Rectangle {
        radius: 4
        color: root.pressed ? Layouts.withOpacity(Layouts.theme.colorScheme.primary, 0.12)
             : root.hovered ? Layouts.withOpacity(Layouts.theme.colorScheme.primary, 0.08)
             : "transparent"
    }

    contentItem: Row {
        spacing: 8

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "view_list"
            textFormat: Text.PlainText
            font.family: "Material Icons"
            font.pixelSize: 24
            color: Layouts.theme.colorScheme.primary
        }

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: Localization.SEE_ALL
            textFormat: Text.PlainText
            font: Layouts.theme.textTheme.bodyLarge.font
            color: Layouts.theme.colorScheme.primary
        }
    }
}
