import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.Settings
import Sonarell.Utils

// Which tags make an album: title, album artist, year. Starts from the
// library's grouping; OK stores and applies the ticked ones (all three when
// none is ticked), CANCEL changes nothing.
StandardDialog {
    id: root
    objectName: "albumParametersDialog"

    // AlbumGroupingParameter indices: 0 album, 1 album artist, 2 year.
    property var working: []
    readonly property var rows: [
        { parameter: 0, label: Localization.TITLE },
        { parameter: 1, label: Localization.ALBUM_ARTIST },
        { parameter: 2, label: Localization.YEAR }
    ]

    options: ({ title: Localization.EDIT_ALBUM_PARAMETERS_TITLE })
    onAboutToShow: working = MediaLibrarySettings.albumParameters()

    function toggle(parameter) {
        const next = working.slice()
        const at = next.indexOf(parameter)
        if (at >= 0)
            next.splice(at, 1)
        else
            next.push(parameter)
        working = next
    }

    contentItem: ColumnLayout {
        spacing: 0
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Layouts.theme.dividerColor
        }
        Repeater {
            model: root.rows
            delegate: ListItem {
                id: row
                required property var modelData
                required property int index
                objectName: "albumParameterRow" + index
                Layout.fillWidth: true
                title: modelData.label
                onClicked: root.toggle(modelData.parameter)
                leading: Component {
                    CheckBox {
                        objectName: "albumParameterCheck"
                        focusPolicy: Qt.NoFocus
                        checkable: false
                        checked: root.working.indexOf(row.modelData.parameter) >= 0
                        onClicked: root.toggle(row.modelData.parameter)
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
                MediaLibrarySettings.storeAlbumParameters(root.working)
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
