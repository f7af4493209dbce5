import QtQuick
import Sonarell.Layouts

// 100,000 tracks in 27 sections, as the tracks list shows them.
ScrollViewBuilder {
    width: 1280
    height: 800
    span: 1
    headers: true
    headerExtent: 48
    sectionCount: 27
    itemCounts: {
        const counts = []
        for (let k = 0; k < 27; ++k)
            counts.push(k === 0 ? 100000 - 26 * 3703 : 3703)
        return counts
    }
    itemHeight: 56
    headerDelegate: Component {
        Item {
            property int section: -1
            property real headerExtent
            Text {
                anchors.verticalCenter: parent.verticalCenter
                x: 16
                text: String.fromCharCode(65 + Math.min(25, parent.section))
                font.pixelSize: 20
            }
        }
    }
    itemDelegate: Component {
        Item {
            property int section: -1
            property int item: -1
            property real itemWidth
            property real itemHeight
            width: itemWidth
            height: itemHeight
            Rectangle { x: 16; y: 8; width: 40; height: 40; radius: 4; color: "#ddd" }
            Text { x: 72; y: 8; text: "Track " + parent.item; font.pixelSize: 16; textFormat: Text.PlainText }
            Text { x: 72; y: 30; text: "Artist " + parent.section; font.pixelSize: 13; color: "gray"; textFormat: Text.PlainText }
        }
    }
}
