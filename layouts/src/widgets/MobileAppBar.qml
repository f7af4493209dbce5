import QtQuick
import QtQuick.Controls
import Sonarell.Layouts

// The standard app bar of mobile pages: below the top system inset a 56-high
// row with an optional back control, the title and the action buttons.
Item {
    id: root

    property string title
    property bool back: false
    property list<Action> actions

    readonly property var theme: Layouts.theme
    // The bar without its shadow band.
    readonly property real barHeight: WindowInsets.top + 56

    implicitHeight: WindowInsets.top + 56 + shadow.height
    implicitWidth: 360

    Rectangle {
        id: surface
        anchors.left: parent.left
        anchors.right: parent.right
        height: root.barHeight
        color: root.theme.appBar.backgroundColor

        Item {
            anchors.fill: parent
            anchors.topMargin: WindowInsets.top

            IconButton {
                id: backButton
                objectName: "backButton"
                visible: root.back
                x: 4
                anchors.verticalCenter: parent.verticalCenter
                iconName: "arrow_back"
                iconSize: 24
                splashRadius: 20
                iconColor: root.theme.appBar.iconColor
                tooltip: AdaptiveLayoutsLocalizations.back
                onClicked: Layouts.pop()
            }

            Text {
                objectName: "appBarTitle"
                anchors.left: parent.left
                anchors.leftMargin: root.back ? 72 : 16
                anchors.right: actionRow.left
                anchors.verticalCenter: parent.verticalCenter
                text: root.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: root.theme.textTheme.titleLarge.font
                color: root.theme.appBar.foregroundColor
            }

            Row {
                id: actionRow
                objectName: "actionRow"
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter

                Repeater {
                    model: root.actions
                    delegate: IconButton {
                        required property var modelData
                        iconName: modelData.icon.name
                        iconSize: 24
                        splashRadius: 20
                        iconColor: root.theme.appBar.actionsIconColor
                        tooltip: modelData.text
                        enabled: modelData.enabled
                        onClicked: modelData.trigger()
                    }
                }
            }
        }
    }

    ElevationShadow {
        id: shadow
        anchors.top: surface.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        height: implicitHeight
        elevation: root.theme.appBar.elevation
        shadowColor: root.theme.appBar.shadowColor
    }
}
