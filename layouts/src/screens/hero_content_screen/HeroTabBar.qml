import QtQuick
import QtQuick.Controls

// The tab bar of a mobile hero page: one text tab per label, sharing the
// width; only with two or more tabs.
TabBar {
    id: bar
    objectName: "heroTabBar"

    required property Item screen

    visible: screen.tabCount > 1
    height: visible ? implicitHeight : 0
    currentIndex: screen.currentTab
    Repeater {
        model: bar.screen.tabCount > 1 ? bar.screen.tabLabels : []
        delegate: TabButton {
            required property var modelData
            required property int index
            text: modelData
            focusPolicy: Qt.NoFocus
            onClicked: bar.screen.selectedTab = index
        }
    }
}
