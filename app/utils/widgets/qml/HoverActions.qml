import QtQuick
import QtQuick.Controls
import Sonarell.Layouts
import Sonarell.Shapes
import Sonarell.Utils

// A row of round action buttons over the content while the pointer is over
// it (always on the mobile layout). `actions` is a list of
// { tooltip: text, icon: Material icon name, onTap: function }, shown left to
// right. Under Material 3 each button morphs from a circle into a rounded
// star while the pointer rests on it. Hidden buttons take no input.
Item {
    id: root

    default property alias content: holder.data
    property var actions: []

    property bool hovered: Rendering.isMobile
    // The button under the pointer; -1 for none.
    property int hoveredIndex: -1

    readonly property int duration: Layouts.theme.hasAnimationDuration ? Layouts.theme.animationDuration.medium : 0
    readonly property alias actionRow: row

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    HoverHandler {
        enabled: !Rendering.isMobile
        onHoveredChanged: root.hovered = hovered
    }

    Item {
        id: holder
        anchors.fill: parent
    }

    Row {
        id: row
        objectName: "hoverActionsRow"
        anchors.centerIn: parent
        spacing: 8
        opacity: root.hovered ? 1 : 0
        enabled: root.hovered
        visible: root.actions.length > 0

        Behavior on opacity {
            NumberAnimation { duration: root.duration }
        }

        Repeater {
            model: root.actions

            delegate: Loader {
                required property var modelData
                required property int index
                sourceComponent: Rendering.isMaterial3OrGreater ? material3Button : material2Button
            }
        }
    }

    Component {
        id: material2Button

        RoundButton {
            id: button
            objectName: "hoverAction"
            readonly property var entry: parent.modelData
            width: 40
            height: 40
            focusPolicy: Qt.NoFocus
            highlighted: true
            ToolTip.visible: hovered && entry.tooltip.length > 0
            ToolTip.text: entry.tooltip
            contentItem: Text {
                text: button.entry.icon
                textFormat: Text.PlainText
                font.family: "Material Icons"
                font.pixelSize: 24
                color: Layouts.theme.colorScheme.onPrimary
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            onClicked: {
                if (typeof entry.onTap === "function")
                    entry.onTap()
            }
        }
    }

    Component {
        id: material3Button

        Item {
            id: box
            objectName: "hoverAction"
            readonly property var entry: parent.modelData
            readonly property int position: parent.index
            readonly property bool starred: root.hoveredIndex === position
            readonly property alias shape: shape
            width: 48
            height: 48

            MorphShape {
                id: shape
                anchors.fill: parent
                from: MorphShape.Circle
                to: MorphShape.Sunny
                progress: box.starred ? 1 : 0
                color: Rendering.colorOr(Layouts.theme.colorScheme.primaryContainer, Layouts.theme.colorScheme.primary)

                Behavior on progress {
                    NumberAnimation {
                        duration: root.duration
                        easing.type: Easing.OutElastic
                        easing.period: 0.85
                    }
                }
            }

            Text {
                anchors.centerIn: parent
                text: box.entry.icon
                textFormat: Text.PlainText
                font.family: "Material Icons"
                font.pixelSize: 24
                color: Rendering.colorOr(Layouts.theme.colorScheme.onPrimaryContainer, Layouts.theme.colorScheme.onPrimary)
            }

            ToolTip.visible: pointer.hovered && box.entry.tooltip.length > 0
            ToolTip.text: box.entry.tooltip

            HoverHandler {
                id: pointer
                cursorShape: Qt.PointingHandCursor
                onHoveredChanged: {
                    if (hovered)
                        root.hoveredIndex = box.position
                    else if (root.hoveredIndex === box.position)
                        root.hoveredIndex = -1
                }
            }

            TapHandler {
                onTapped: {
                    if (typeof box.entry.onTap === "function")
                        box.entry.onTap()
                }
            }

            DragHandler {
                target: null
                onActiveChanged: {
                    if (active)
                        root.hoveredIndex = box.position
                    else if (root.hoveredIndex === box.position)
                        root.hoveredIndex = -1
                }
            }
        }
    }
}
