import QtQuick
import QtQuick.Controls

import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.Ui
import Sonarell.Utils

// The scan-progress card: fades in while the library is refreshing, shows a
// ring (spinning while the count of files is unknown) and the progress text.
// Only this card follows the progress ticks.
Rectangle {
    id: card
    objectName: "desktopRefreshIndicator"

    readonly property var library: LibraryFrame.library
    readonly property bool refreshing: library ? library.refreshing : false
    readonly property var done: library ? library.done : undefined
    readonly property real total: library ? library.total : 0
    readonly property string text: {
        Localization.ADDED_M_OF_N_FILES // re-read when the language changes
        return LibraryFrame.progressText(done, total)
    }

    readonly property var colorScheme: Layouts.theme.colorScheme
    readonly property color foreground: Rendering.colorOr(colorScheme.onPrimaryContainer, colorScheme.onPrimary)

    height: 56
    width: row.implicitWidth
    radius: height / 2
    color: Rendering.isMaterial3OrGreater ? Rendering.colorOr(colorScheme.primaryContainer, colorScheme.primary)
                                          : Rendering.colorOr(colorScheme.surfaceContainerHighest, colorScheme.surface)
    opacity: refreshing ? 1 : 0
    visible: opacity > 0
    enabled: opacity > 0

    Behavior on opacity {
        enabled: Layouts.theme.hasAnimationDuration
        NumberAnimation { duration: Layouts.theme.hasAnimationDuration ? Layouts.theme.animationDuration.medium : 0; easing.type: Easing.InOutQuad }
    }

    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter

        Item {
            width: 56
            height: 56
            ProgressRing {
                objectName: "refreshRing"
                anchors.fill: parent
                anchors.margins: 16
                value: LibraryFrame.progressValue(card.done, card.total)
                color: Rendering.isMaterial3OrGreater ? card.foreground : card.colorScheme.primary
            }
        }
        Label {
            objectName: "refreshText"
            anchors.verticalCenter: parent.verticalCenter
            text: card.text
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: Layouts.theme.textTheme.bodyLarge.font
            color: card.foreground
        }
        Item { width: 16; height: 1 }
    }
}
