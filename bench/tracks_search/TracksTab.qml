import QtQuick
import QtQuick.Controls
import Sonarell.LibraryScreens

// The benchmark's window: another page first, then the tracks tab.
Item {
    id: root
    width: 1280
    height: 800

    property bool switched: false
    readonly property Item screen: loader.item
    readonly property Item table: screen ? screen.table : null
    readonly property Item dataView: table && table.view ? table.view.dataView : null
    readonly property real maxContentY: dataView ? Math.max(0, dataView.contentHeight - dataView.height) : 0

    Rectangle {
        anchors.fill: parent
        visible: !root.switched
        color: "#f4f4f4"
        Label { anchors.centerIn: parent; text: "Albums" }
    }

    Loader {
        id: loader
        anchors.fill: parent
        active: root.switched
        sourceComponent: TracksScreen {}
    }
}
