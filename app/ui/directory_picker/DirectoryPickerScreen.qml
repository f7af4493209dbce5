import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.Ui
import Sonarell.Utils

// The folder picker of the mobile layout: the storages, then the folders
// opened one inside the other, with the path as an address bar under the
// title; the button at the bottom closes the page with the folder shown as
// its result. Back goes up one folder (to the storage list from a storage
// when there are several) and closes the page from the top.
Page {
    id: screen
    objectName: "directoryPickerScreen"

    property var page: null
    readonly property alias model: picker
    readonly property var theme: Layouts.theme
    readonly property int mediumDuration: theme.hasAnimationDuration ? theme.animationDuration.medium : 0
    // Scroll offsets of the folders gone up from, by path.
    property var offsets: ({})

    background: Rectangle { color: screen.theme.scaffoldBackgroundColor }

    DirectoryPickerModel {
        id: picker
        Component.onCompleted: start()
        onLevelsChanged: addressScroll.restart()
    }

    function storageTitle(index, path) {
        if (!picker.hostStorages || index > 1)
            return path
        return index === 0 ? Localization.PHONE : Localization.SD_CARD
    }
    function levelTitle(index, name) {
        if (index > 0 || !picker.hostStorages)
            return name
        const storages = picker.storages
        if (storages.length > 0 && name === storages[0])
            return Localization.PHONE
        if (storages.length > 1 && name === storages[storages.length - 1])
            return Localization.SD_CARD
        return name
    }
    function openFolder(name) {
        offsets[picker.currentPath] = list.contentY
        picker.open(name)
        list.contentY = 0
    }
    function goUp() {
        if (!picker.back())
            return false
        Qt.callLater(() => { list.contentY = offsets[picker.currentPath] || 0 })
        return true
    }
    function confirm() {
        if (screen.page && picker.levels.length > 0)
            screen.page.close(picker.currentPath)
    }

    // A pop without a result goes up first.
    RoutePopGuard {
        page: screen.page
        onRequested: screen.goUp() ? stay() : leave()
    }

    header: Rectangle {
        objectName: "pickerAppBar"
        implicitHeight: WindowInsets.top + 56 + 48
        color: screen.theme.appBar.backgroundColor

        IconButton {
            objectName: "backButton"
            x: 4
            y: WindowInsets.top + 4
            iconName: "arrow_back"
            iconSize: 24
            splashRadius: 20
            iconColor: screen.theme.appBar.iconColor
            tooltip: AdaptiveLayoutsLocalizations.back
            onClicked: Router.pop()
        }
        Text {
            objectName: "pickerTitle"
            x: 72
            y: WindowInsets.top
            height: 56
            width: parent.width - 88
            verticalAlignment: Text.AlignVCenter
            text: Localization.ADD_NEW_FOLDER
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: screen.theme.textTheme.titleLarge.font
            color: screen.theme.appBar.foregroundColor
        }
        // The address bar: the storage list, or the path's parts.
        DefaultFlickable {
            id: address
            objectName: "addressBar"
            // Positions set from code may pass the ends; drags and flings stop there.
            boundsMovement: Flickable.FollowBoundsBehavior
            y: WindowInsets.top + 56
            width: parent.width
            height: 48
            contentWidth: addressRow.width + 32
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            Row {
                id: addressRow
                x: 16
                height: 48
                visible: picker.storagesKnown
                Text {
                    visible: picker.levels.length === 0
                    anchors.verticalCenter: parent.verticalCenter
                    text: Localization.AVAILABLE_STORAGES
                    textFormat: Text.PlainText
                    font: screen.theme.textTheme.bodyLarge.font
                    color: screen.theme.appBar.foregroundColor
                }
                Repeater {
                    model: picker.levels
                    delegate: Row {
                        required property int index
                        required property string modelData
                        anchors.verticalCenter: parent.verticalCenter
                        MaterialIcon {
                            visible: parent.index > 0
                            anchors.verticalCenter: parent.verticalCenter
                            name: "chevron_right"
                            size: 20
                            color: screen.theme.appBar.foregroundColor
                        }
                        Text {
                            objectName: "addressPart"
                            anchors.verticalCenter: parent.verticalCenter
                            text: screen.levelTitle(parent.index, parent.modelData)
                            textFormat: Text.PlainText
                            font: screen.theme.textTheme.bodyLarge.font
                            color: screen.theme.appBar.foregroundColor
                        }
                    }
                }
            }
            // Scrolled to its end after each change, on the next frame.
            Timer {
                id: addressScroll
                interval: 0
                onTriggered: {
                    addressGlide.to = Math.max(0, address.contentWidth - address.width)
                    addressGlide.restart()
                }
            }
            NumberAnimation {
                id: addressGlide
                target: address
                property: "contentX"
                duration: screen.mediumDuration
                easing.type: Easing.BezierSpline
                easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1]
            }
        }
    }

    ProgressBar {
        objectName: "pickerProgress"
        z: 1
        width: parent.width
        height: 4
        indeterminate: true
        visible: !picker.storagesKnown || picker.loading
    }

    DefaultListView {
        id: list
        objectName: "pickerList"
        // Positions set from code may pass the ends; drags and flings stop there.
        boundsMovement: Flickable.FollowBoundsBehavior
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: picker.levels.length === 0 ? (picker.storagesKnown ? picker.storages : []) : picker.entries
        delegate: ItemDelegate {
            id: row
            required property int index
            required property var modelData
            readonly property bool storage: picker.levels.length === 0
            objectName: storage ? "storageRow" : "entryRow"
            width: ListView.view.width
            height: 56
            focusPolicy: Qt.NoFocus
            enabled: storage || modelData.folder
            onClicked: screen.openFolder(storage ? modelData : modelData.name)
            contentItem: Row {
                spacing: 32
                leftPadding: 8
                MaterialIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: !row.storage ? row.modelData.icon
                        : picker.hostStorages && row.index === 0 ? "smartphone"
                        : picker.hostStorages && row.index === 1 ? "sd_card" : "folder"
                    size: 24
                    color: screen.theme.iconTheme.color
                }
                Text {
                    objectName: "rowTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    width: row.width - 96
                    text: row.storage ? screen.storageTitle(row.index, row.modelData) : row.modelData.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: screen.theme.textTheme.bodyLarge.font
                    color: screen.theme.colorScheme.onSurface
                }
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: screen.theme.dividerColor
            }
        }
        ScrollBar.vertical: ThemedScrollBar {}
    }

    footer: Rectangle {
        objectName: "pickerBottomBar"
        implicitHeight: 16 + confirmButton.implicitHeight + 16 + WindowInsets.bottom
        color: screen.theme.bottomAppBar.color.a > 0 ? screen.theme.bottomAppBar.color : screen.theme.cardColor
        ElevationShadow {
            anchors.bottom: parent.top
            width: parent.width
            height: implicitHeight
            rotation: 180
            elevation: 8
        }
        ThemedButton {
            id: confirmButton
            objectName: "confirmButton"
            x: 16
            y: 16
            width: parent.width - 32
            kind: "filled"
            text: Rendering.labelText(Localization.ADD_THIS_FOLDER)
            enabled: picker.levels.length > 0
            focusPolicy: Qt.NoFocus
            onClicked: screen.confirm()
        }
    }
}
