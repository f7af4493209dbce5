import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.Settings
import Sonarell.Utils

// Which library tabs show, and in which order: a list of every tab, ticked
// when shown, each row dragged by its handle. OK stores the ticked tabs in
// the list's order; CANCEL changes nothing.
StandardDialog {
    id: root
    objectName: "visibleTabsDialog"

    // The working rows, {tab, label, selected}, in their order.
    property var order: []
    readonly property real rowHeight: 56

    options: ({ title: Localization.CONFIGURE_VISIBLE_TABS_TITLE })
    width: Math.min(parent ? parent.width - 48 : 408, 360 + 48)
    onAboutToShow: reset()

    function reset() {
        order = MediaLibrarySettings.visibleTabRows()
        rows.clear()
        for (const row of order)
            rows.append({ tab: row.tab, label: row.label })
    }

    function toggle(index) {
        const next = order.slice()
        next[index] = Object.assign({}, next[index], { selected: !next[index].selected })
        order = next
    }

    // The row taken at from now stands at to (its index after the move).
    function dropped(from, to) {
        if (from === to || from < 0 || to < 0 || from >= order.length || to >= order.length)
            return
        order = MediaLibrarySettings.moveRow(order, from, to)
        rows.move(from, to, 1)
    }

    ListModel { id: rows }

    contentItem: ColumnLayout {
        spacing: 0
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Layouts.theme.dividerColor
        }
        ListView {
            id: list
            objectName: "visibleTabsList"
            // 360 wide where there is room; narrower on a narrow window, so
            // that the handles stay inside.
            Layout.fillWidth: true
            Layout.maximumWidth: 360
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredHeight: count * root.rowHeight
            interactive: false
            model: rows
            delegate: ListItem {
                id: row
                required property int index
                required property string label
                objectName: "visibleTabRow" + index
                width: ListView.view.width
                height: root.rowHeight
                title: label
                onClicked: root.toggle(index)
                leading: Component {
                    CheckBox {
                        objectName: "visibleTabCheck"
                        focusPolicy: Qt.NoFocus
                        checkable: false
                        checked: root.order[row.index] ? root.order[row.index].selected : false
                        onClicked: root.toggle(row.index)
                    }
                }
                trailing: Component {
                    Text {
                        objectName: "dragHandle"
                        text: "drag_handle"
                        font.family: "Material Icons"
                        font.pixelSize: 24
                        color: Layouts.theme.colorScheme.onSurfaceVariant
                        MouseArea {
                            anchors.fill: parent
                            anchors.margins: -8
                            cursorShape: Qt.SizeVerCursor
                            preventStealing: true
                            onPositionChanged: (mouse) => {
                                if (!pressed)
                                    return
                                const point = mapToItem(list.contentItem, mouse.x, mouse.y)
                                const target = Math.max(0, Math.min(list.count - 1, Math.floor(point.y / root.rowHeight)))
                                root.dropped(row.index, target)
                            }
                        }
                    }
                }
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Layouts.theme.dividerColor
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "okButton"
            text: Rendering.label(Localization.OK)
            flat: true
            focusPolicy: Qt.NoFocus
            onClicked: {
                MediaLibrarySettings.storeVisibleTabs(root.order)
                root.dismiss()
            }
        }
        Button {
            objectName: "cancelButton"
            text: Rendering.label(Localization.CANCEL)
            flat: true
            focusPolicy: Qt.NoFocus
            onClicked: root.dismiss()
        }
    }
}
