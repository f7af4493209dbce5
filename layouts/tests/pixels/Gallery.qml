import QtQuick
import QtQuick.Controls
import Sonarell.Layouts

// The toolkit's themed controls on one page, for pixel checks.
Item {
    width: 800
    height: 600

    Rectangle {
        anchors.fill: parent
        color: Layouts.theme.scaffoldBackgroundColor
    }

    DesktopAppBar {
        objectName: "bar"
        width: parent.width
        caption: "Sonarell Music"
        title: "Gallery"
        back: true
        actions: [ IconButton { iconName: "search"; iconSize: 20; splashRadius: 18; tooltip: "Search" } ]
    }

    ThemedButton { objectName: "elevatedButton"; x: 40; y: 120; kind: "elevated"; text: "Elevated" }
    ThemedButton { objectName: "outlinedButton"; x: 200; y: 120; kind: "outlined"; text: "Outlined" }
    ThemedButton { objectName: "textButton"; x: 360; y: 120; kind: "text"; text: "Text" }

    FilledTextField { objectName: "field"; x: 40; y: 200; width: 300; placeholderText: "Filled text field" }

    Card {
        objectName: "card"
        x: 40
        y: 300
        width: 200
        height: 120
        Text {
            x: 16
            y: 16
            text: "Card"
            font: Layouts.theme.textTheme.titleMedium.font
            color: Layouts.theme.textTheme.titleMedium.color
        }
    }

    Flickable {
        objectName: "list"
        x: 560
        y: 100
        width: 200
        height: 400
        contentHeight: 4000
        clip: true
        ScrollBar.vertical: ThemedScrollBar {}
        Column {
            Repeater {
                model: 100
                Text {
                    required property int index
                    text: "Row " + index
                    height: 40
                    font: Layouts.theme.textTheme.bodyMedium.font
                    color: Layouts.theme.textTheme.bodyMedium.color
                }
            }
        }
    }
}
