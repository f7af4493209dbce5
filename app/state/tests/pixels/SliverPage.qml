import QtQuick
import QtQuick.Controls
import Sonarell.Layouts
import Sonarell.State

// An application window themed by the theme state, showing a sliver page.
ThemedApplicationWindow {
    width: 800
    height: 600
    visible: true

    // The theme state's theme in force, as QML sees it.
    property var notifierTheme: ThemeNotifier.current
    property alias page: page

    SliverContentScreen {
        id: page
        objectName: "page"
        anchors.fill: parent
        caption: "Sonarell Music"
        title: "Settings"
        back: true
        actions: [ Action { icon.name: "help"; text: "Help" } ]

        Repeater {
            model: 30
            delegate: Item {
                required property int index
                width: page.width
                height: 56
                Text {
                    x: 64
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Setting " + (parent.index + 1)
                    font: Layouts.theme.textTheme.bodyLarge.font
                    color: Layouts.theme.textTheme.bodyLarge.color
                }
            }
        }
    }
}
