import QtQuick
import QtQuick.Controls
import Sonarell.Layouts

// A sliver page with a few sections, for pixel checks of either layout.
SliverContentScreen {
    id: page
    width: 412
    height: 800
    caption: "Sonarell Music"
    title: "Settings"
    actions: [ Action { icon.name: "help"; text: "Help" } ]

    Repeater {
        model: 30
        delegate: Item {
            required property int index
            width: page.width
            height: 56
            Text {
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                text: "Setting " + (parent.index + 1)
                font: Layouts.theme.textTheme.bodyLarge.font
                color: Layouts.theme.textTheme.bodyLarge.color
            }
        }
    }
}
