import QtQuick
import QtQuick.Controls
import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.State
import Sonarell.Ui
import Sonarell.Utils

// The mobile library's bottom navigation between the visible tabs, in the
// stored order. Material 3: an 80-high bar whose selected destination has a
// 64 × 32 pill behind its icon. Material 2: a shifting bar in the primary
// colour where the selected item takes one and a half shares of the width
// and alone shows its label. The labels show only when the one that sorts
// last has at most 10 characters; one wider than its item is drawn smaller.
// Tapping the current tab does nothing; another tab opens it, stores it and
// brings the now-playing bar back.
Item {
    id: bar
    objectName: "mobileNavigationBar"

    readonly property var theme: Layouts.theme
    readonly property bool m3: theme.materialStandard === 3
    readonly property var tabs: LibraryFrame.tabs
    readonly property int selectedIndex: {
        for (let i = 0; i < tabs.length; ++i) {
            if (tabs[i].path === LibraryFrame.path)
                return i
        }
        return -1
    }
    readonly property var labels: tabs.map(tab => Localization[tab.label] || "")
    // Shown or hidden together, by the length of the label that sorts last;
    // a label wider than its destination is drawn smaller to fit it.
    readonly property bool labelsShown: LibraryChrome.navigationLabelsShown(labels)
    readonly property int fastDuration: theme.hasAnimationDuration ? theme.animationDuration.fast : 0
    readonly property color background: m3
        ? (theme.navigationBar.backgroundColor.a > 0 ? theme.navigationBar.backgroundColor : theme.colorScheme.surface)
        : theme.colorScheme.primary
    readonly property color foreground: m3 ? theme.colorScheme.onSurface : theme.colorScheme.onPrimary

    function choose(index) {
        if (index < 0 || index >= tabs.length || index === selectedIndex)
            return false
        if (!LibraryFrame.selectTab(tabs[index].path))
            return false
        NowPlayingMobileNotifier.showNowPlayingBar()
        return true
    }

    implicitHeight: m3 ? 80 : 56

    // Material 2: a black shadow at 45 % over 8 px above the bar.
    Rectangle {
        visible: !bar.m3
        anchors.bottom: parent.top
        width: parent.width
        height: 8
        gradient: Gradient {
            GradientStop { position: 0; color: "#00000000" }
            GradientStop { position: 1; color: "#73000000" }
        }
        opacity: 0.5
    }
    Rectangle {
        anchors.fill: parent
        color: bar.background
    }

    Row {
        anchors.fill: parent
        Repeater {
            model: bar.tabs
            delegate: AbstractButton {
                id: item
                required property var modelData
                required property int index
                readonly property bool selected: index === bar.selectedIndex
                readonly property real share: bar.width / Math.max(1, bar.tabs.length + (bar.m3 || bar.selectedIndex < 0 ? 0 : 0.5))
                readonly property bool labelShown: bar.labelsShown && (bar.m3 || selected)
                // Read from the delegate's own tab: while the tab list
                // changes, bar.labels may not have the new row yet.
                readonly property string label: Localization[modelData.label] || ""
                objectName: "navigationItem-" + modelData.path
                width: bar.m3 || bar.selectedIndex < 0 ? bar.width / Math.max(1, bar.tabs.length) : share * (selected ? 1.5 : 1)
                height: bar.height
                focusPolicy: Qt.NoFocus
                hoverEnabled: true
                Accessible.name: item.label
                onClicked: bar.choose(index)
                Behavior on width {
                    enabled: !bar.m3 && bar.fastDuration > 0
                    NumberAnimation { duration: bar.fastDuration; easing.type: Easing.InOutQuad }
                }
                background: Item {}
                contentItem: Item {
                    Rectangle {
                        objectName: "indicator"
                        visible: bar.m3
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: item.labelShown ? 12 : (parent.height - height) / 2
                        width: 64
                        height: 32
                        radius: 16
                        color: bar.theme.colorScheme.secondaryContainer.a > 0 ? bar.theme.colorScheme.secondaryContainer
                                                                            : bar.theme.colorScheme.secondary
                        opacity: item.selected ? 1 : 0
                        Behavior on opacity {
                            enabled: bar.fastDuration > 0
                            NumberAnimation { duration: bar.fastDuration }
                        }
                    }
                    MaterialIcon {
                        objectName: "navigationIcon"
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: item.labelShown ? (bar.m3 ? 16 : 8) : (parent.height - height) / 2
                        name: ({ albums: "album", tracks: "music_note", artists: "person", genres: "piano",
                                 folders: "folder", playlists: "playlist_play" })[item.modelData.path] || "album"
                        size: 24
                        color: bar.m3 && item.selected && bar.theme.colorScheme.onSecondaryContainer.a > 0
                               ? bar.theme.colorScheme.onSecondaryContainer : bar.foreground
                        opacity: item.selected || bar.m3 ? 1 : 0.7
                    }
                    Text {
                        objectName: "navigationLabel"
                        visible: item.labelShown
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: bar.m3 ? 52 : 34
                        width: Math.min(implicitWidth, Math.max(0, item.width - 8))
                        horizontalAlignment: Text.AlignHCenter
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 8
                        elide: Text.ElideRight
                        text: item.label
                        textFormat: Text.PlainText
                        font: bar.theme.textTheme.labelMedium.font
                        color: bar.foreground
                    }
                }
            }
        }
    }
}
