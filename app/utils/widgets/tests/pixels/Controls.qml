import QtQuick
import QtQuick.Controls
import Sonarell.Layouts
import Sonarell.Utils

Rectangle {
    color: Layouts.theme.scaffoldBackgroundColor
    width: 480
    height: 520

    Column {
        anchors.fill: parent
        anchors.margins: 8
        spacing: 4

        SubHeader {
            width: parent.width
            text: "Playback"
        }
        ScrollableSlider {
            objectName: "volume"
            width: parent.width
            min: 0
            max: 100
            value: 150
        }
        ScrollableSlider {
            width: parent.width
            min: 0
            max: 10
            values: [2, 7]
            interval: 5
            showLabels: true
            labelFormatter: (v) => v + " s"
        }
        ScrollableSlider {
            width: parent.width
            min: 0
            max: 1
            value: 0.3
            interactive: false
        }
        ListItem {
            width: parent.width
            title: "Refresh upon start"
        }
        ListItem {
            width: parent.width
            title: "Album grouping"
            subtitle: "Tracks with the same album title, album artist and year are shown as one album in the library."
        }
        ListItem {
            width: 260
            title: "<b>not bold</b>"
            subtitle: "A subtitle that wraps onto a second line here"
        }
        Row {
            spacing: 16
            MusicAnimation {
                objectName: "bars"
                width: 40
                height: 40
            }
            ShowAllButton {}
        }
    }
}
