import QtQuick
import Sonarell.Layouts

// A sectioned grid of 100,000 albums in 27 sections, for pictures.
Rectangle {
    id: root
    width: 1000
    height: 640
    color: Layouts.theme.scaffoldBackgroundColor

    property alias view: view
    property int alignment: SectionedLayout.Start

    ScrollViewBuilder {
        id: view
        objectName: "grid"
        anchors.fill: parent
        margin: 8
        headers: true
        headerExtent: 48
        alignment: root.alignment
        sectionCount: 27
        itemCounts: {
            const counts = []
            for (let k = 0; k < 27; ++k)
                counts.push(k === 0 ? 100000 - 26 * 3703 : 3703)
            return counts
        }
        itemWidth: 200
        itemHeight: 240
        topPadding: 8
        scrollbarLabel: true
        labelProvider: (section, item) => String.fromCharCode(65 + Math.min(25, section)) + " " + item
        headerDelegate: Component {
            Item {
                property int section: -1
                property real headerExtent
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: String.fromCharCode(65 + Math.min(25, parent.section)) + (parent.section > 25 ? "#" : "")
                    font: Layouts.theme.textTheme.headlineSmall.font
                    color: Layouts.theme.textTheme.headlineSmall.color
                }
            }
        }
        itemDelegate: Component {
            Rectangle {
                property int section: -1
                property int item: -1
                property real itemWidth
                property real itemHeight
                width: itemWidth
                height: itemHeight
                radius: 4
                color: Qt.hsla((section * 37 % 360) / 360, 0.45, 0.6, 1)
                Text {
                    anchors.bottom: parent.bottom
                    anchors.margins: 8
                    anchors.left: parent.left
                    text: "Album " + parent.item
                    color: "white"
                }
            }
        }
    }
}
