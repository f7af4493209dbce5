import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sonarell.Layouts
import Sonarell.Utils

// A choice from a list: with actions, OK keeps the last tapped value and
// CANCEL, Escape or a tap outside choose nothing; without actions the first
// tap chooses and closes.
StandardDialog {
    id: root
    objectName: "selectionDialog"

    readonly property var captions: options.captions !== undefined ? options.captions : []
    readonly property bool actions: options.actions !== false
    readonly property bool radio: options.radio !== false
    // Indices of the rows that carry a check mark.
    readonly property var marked: options.marked !== undefined ? options.marked : []
    readonly property bool framed: actions || captions.length > 10
    // The tapped index; -1 while nothing is tapped.
    property int chosen: -1
    // The list is longer than it shows: a sheet that shows the dialog
    // leaves the drags to it.
    readonly property bool contentScrolls: list.contentHeight > list.height + 0.5

    header: Label {
        objectName: "selectionTitle"
        text: root.title
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        leftPadding: 24
        rightPadding: 24
        topPadding: root.framed ? 24 : 20
        bottomPadding: root.framed ? 24 : 8
        font: Layouts.theme.textTheme.titleLarge.font
    }

    function choose(index) {
        root.chosen = index
        if (!root.actions) {
            root.answer = index
            root.dismiss()
        }
    }

    contentItem: ColumnLayout {
        spacing: 0
        Rectangle {
            objectName: "topDivider"
            visible: root.framed
            Layout.fillWidth: true
            implicitHeight: 1
            color: Layouts.theme.dividerColor
        }
        // Stops at its ends, with the application's fling.
        DefaultListView {
            id: list
            objectName: "selectionList"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(count * 56, 400)
            clip: true
            // A list that shows all its rows leaves the drags to what holds
            // it.
            interactive: root.contentScrolls
            model: root.captions
            delegate: ListItem {
                required property int index
                required property var modelData
                objectName: "row" + index
                width: ListView.view.width
                title: modelData
                leading: root.radio ? radioComponent : null
                trailing: root.marked.indexOf(index) >= 0 ? markComponent : null
                onClicked: root.choose(index)
                Component {
                    id: markComponent
                    Text {
                        objectName: "mark"
                        text: "check_circle"
                        font.family: "Material Icons"
                        font.pixelSize: 16
                        color: Layouts.theme.colorScheme.primary
                    }
                }
                Component {
                    id: radioComponent
                    RadioButton {
                        objectName: "selectionRadio"
                        checked: (root.chosen >= 0 ? root.chosen : root.options.initial) === index
                        onClicked: root.choose(index)
                    }
                }
            }
        }
        Rectangle {
            visible: root.actions
            Layout.fillWidth: true
            implicitHeight: 1
            color: Layouts.theme.dividerColor
        }
        Item {
            visible: !root.actions
            implicitHeight: 8
        }
    }

    footer: DialogButtonBox {
        visible: root.actions
        Button {
            objectName: "okButton"
            text: root.options.ok !== undefined ? root.options.ok : ""
            flat: true
            onClicked: {
                root.answer = root.chosen >= 0 ? root.chosen : undefined
                root.dismiss()
            }
        }
        Button {
            objectName: "cancelButton"
            text: root.options.cancel !== undefined ? root.options.cancel : ""
            flat: true
            onClicked: {
                root.chosen = -1
                root.answer = undefined
                root.dismiss()
            }
        }
    }
}
