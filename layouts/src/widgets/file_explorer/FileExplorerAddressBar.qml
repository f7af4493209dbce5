import QtQuick
import QtQuick.Controls
import Sonarell.Layouts

// The folder browser's address bar, 56 high: the back button (up one
// folder), the current location as a row of chips (tapping one goes up to
// it), the view-type and hidden-files buttons, and a progress bar along the
// bottom edge while the folder is being listed. Folder names are shown as
// plain text.
Item {
    id: root
    objectName: "fileExplorerAddressBar"

    required property FileExplorerModel model
    signal viewTypeToggled()
    signal showHiddenFilesToggled()

    readonly property var theme: Layouts.theme
    readonly property color background: theme.scaffoldBackgroundColor
    readonly property var actionColor: theme.appBar.actionsIconColor.a > 0 ? theme.appBar.actionsIconColor : undefined
    readonly property alias chips: chips

    implicitHeight: 56

    Row {
        anchors.fill: parent

        Item {
            width: 56
            height: 56
            IconButton {
                objectName: "fileExplorerBack"
                anchors.centerIn: parent
                iconName: "arrow_back"
                iconSize: 20
                iconColor: root.actionColor
                tooltip: AdaptiveLayoutsLocalizations.back
                enabled: root.model.segmentCount >= 2
                onClicked: root.model.navigateUp(1)
            }
        }

        Item {
            width: parent.width - 56 - viewTypeButton.width - hiddenButton.width - 8
            height: 56
            clip: true

            DefaultListView {
                id: chips
                objectName: "fileExplorerChips"
                // Positions set from code may pass the ends; drags and flings stop there.
                boundsMovement: Flickable.FollowBoundsBehavior
                anchors.fill: parent
                orientation: ListView.Horizontal
                leftMargin: 8
                rightMargin: 8
                boundsBehavior: Flickable.StopAtBounds
                model: root.model.segmentLabels
                // The current folder stays in view, whole and clear of the
                // faded edge, as the chips take their sizes; until the user
                // drags the row.
                property bool followEnd: true
                function showEnd() {
                    if (!followEnd)
                        return
                    contentX = Math.max(originX - leftMargin, originX + contentWidth + rightMargin - width)
                }
                onCountChanged: {
                    followEnd = true
                    Qt.callLater(showEnd)
                }
                onContentWidthChanged: Qt.callLater(showEnd)
                onWidthChanged: Qt.callLater(showEnd)
                onMovementStarted: followEnd = false
                delegate: Row {
                    id: chipRow
                    required property int index
                    required property string modelData
                    height: chips.height
                    Item {
                        visible: chipRow.index > 0
                        width: visible ? 36 : 0
                        height: parent.height
                        MaterialIcon {
                            anchors.centerIn: parent
                            name: "chevron_right"
                            size: 20
                            color: root.theme.iconTheme.color
                        }
                    }
                    Rectangle {
                        objectName: "fileExplorerChip"
                        property alias label: chipLabel.text
                        anchors.verticalCenter: parent.verticalCenter
                        // Never wider than the row's room: a long name is
                        // shortened in its middle.
                        width: Math.min(chipLabel.implicitWidth + 24,
                                        Math.max(24, chips.width - chips.leftMargin - chips.rightMargin
                                                     - (chipRow.index > 0 ? 36 : 0)))
                        height: 32
                        radius: root.theme.materialStandard === 3 ? 8 : 16
                        color: {
                            const base = root.theme.materialStandard === 3 ? root.theme.colorScheme.secondaryContainer
                                                                          : root.theme.cardColor
                            return chipArea.containsMouse ? Layouts.lerpColor(base, root.theme.colorScheme.onSurface, 0.08) : base
                        }
                        border.width: root.theme.materialStandard === 3 ? 0 : 1
                        border.color: root.theme.dividerColor
                        Text {
                            id: chipLabel
                            anchors.centerIn: parent
                            width: Math.min(implicitWidth, parent.width - 24)
                            text: chipRow.modelData
                            textFormat: Text.PlainText
                            elide: Text.ElideMiddle
                            font: root.theme.textTheme.bodySmall.font
                            color: root.theme.colorScheme.onSurface
                        }
                        MouseArea {
                            id: chipArea
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: root.model.navigateUp(root.model.segmentCount - chipRow.index - 1)
                        }
                    }
                }
            }
            // The edges fade into the background.
            Rectangle {
                anchors.left: parent.left
                width: 8
                height: parent.height
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: root.background }
                    GradientStop { position: 1; color: Layouts.withOpacity(root.background, 0) }
                }
            }
            Rectangle {
                anchors.right: parent.right
                width: 8
                height: parent.height
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Layouts.withOpacity(root.background, 0) }
                    GradientStop { position: 1; color: root.background }
                }
            }
        }

        IconButton {
            id: viewTypeButton
            objectName: "fileExplorerViewType"
            anchors.verticalCenter: parent.verticalCenter
            iconName: root.model.viewType === 1 ? "grid_view" : "list"
            iconSize: 20
            iconColor: root.actionColor
            tooltip: root.model.viewType === 1 ? AdaptiveLayoutsLocalizations.grid : AdaptiveLayoutsLocalizations.list
            onClicked: root.viewTypeToggled()
        }
        IconButton {
            id: hiddenButton
            objectName: "fileExplorerHiddenFiles"
            anchors.verticalCenter: parent.verticalCenter
            iconName: root.model.showHiddenFiles ? "visibility" : "visibility_off"
            iconSize: 20
            iconColor: root.actionColor
            tooltip: root.model.showHiddenFiles ? AdaptiveLayoutsLocalizations.hideHiddenFiles
                                                : AdaptiveLayoutsLocalizations.showHiddenFiles
            onClicked: root.showHiddenFilesToggled()
        }
    }

    ProgressBar {
        objectName: "fileExplorerProgress"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        indeterminate: true
        visible: root.model.loading
    }
}
