import QtQuick
import QtQuick.Controls
import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.MediaLibrary
import Sonarell.Settings
import Sonarell.Ui
import Sonarell.Utils

// The library's folders and the library-wide settings: add and remove
// folders, refresh, reindex, album grouping, minimum file size, visible tabs
// and three switches. The desktop layout shows the scan's progress; the
// mobile one lists the actions as rows. Every action is an operation of
// MediaLibrarySettings, which asks its own questions.
SettingsSection {
    id: section
    objectName: "mediaLibrarySection"

    title: Localization.SETTINGS_SECTION_MEDIA_LIBRARY_TITLE
    subtitle: Localization.SETTINGS_SECTION_MEDIA_LIBRARY_SUBTITLE

    readonly property var folders: MediaLibrarySettings.folders
    readonly property bool scanning: MediaLibrary ? MediaLibrary.refreshing : false

    function openAlbumParameters() {
        if (section.scanning) {
            Dialogs.message(Localization.WARNING, Localization.MEDIA_LIBRARY_REFRESHING_DIALOG_SUBTITLE)
            return
        }
        albumDialog.open()
    }

    AlbumParametersDialog { id: albumDialog }
    VisibleTabsDialog { id: tabsDialog }

    component TextAction: ThemedButton {
        kind: "text"
        x: -Rendering.textButtonPadding
    }

    // The folder list, on both layouts.
    component FolderList: Column {
        id: list
        spacing: 0
        Item { width: 1; height: 16 }
        Row {
            visible: section.folders.length === 0
            spacing: 8
            height: visible ? 32 : 0
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "folder"
                font.family: "Material Icons"
                font.pixelSize: 32
                color: Layouts.theme.colorScheme.onSurfaceVariant
            }
            Text {
                objectName: "noFoldersText"
                anchors.verticalCenter: parent.verticalCenter
                text: Localization.NO_FOLDERS_ADDED
                textFormat: Text.PlainText
                font: Layouts.theme.textTheme.bodyMedium.font
                color: Layouts.theme.colorScheme.onSurface
            }
        }
        Item { width: 1; height: section.folders.length === 0 ? 16 : 0 }
        Repeater {
            model: section.folders
            delegate: Item {
                id: folderRow
                objectName: "folderRow"
                required property string modelData
                width: list.width
                height: 48
                Text {
                    id: folderIcon
                    anchors.verticalCenter: parent.verticalCenter
                    text: "folder"
                    font.family: "Material Icons"
                    font.pixelSize: 32
                    color: Layouts.theme.colorScheme.onSurfaceVariant
                }
                Text {
                    objectName: "folderPath"
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.left: folderIcon.right
                    anchors.leftMargin: 8
                    anchors.right: removeButton.left
                    anchors.rightMargin: 8
                    text: folderRow.modelData
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                    font: Layouts.theme.textTheme.bodyMedium.font
                    color: Layouts.theme.colorScheme.onSurface
                }
                ThemedButton {
                    id: removeButton
                    objectName: "removeFolderButton"
                    kind: "text"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: Rendering.label(Localization.REMOVE)
                    onClicked: MediaLibrarySettings.remove(folderRow.modelData)
                }
            }
        }
        Item { width: 1; height: section.folders.length === 0 ? 0 : 8 }
    }

    component SwitchRow: ListItem {
        id: switchRow
        property bool on: false
        property string setting
        width: section.rowWidth
        onClicked: MediaLibrarySettings.storeSwitch(setting, !on)
        trailing: Component {
            Switch {
                objectName: "settingSwitch"
                focusPolicy: Qt.NoFocus
                checkable: false
                checked: switchRow.on
                onClicked: MediaLibrarySettings.storeSwitch(switchRow.setting, !switchRow.on)
            }
        }
    }

    // Desktop.
    Column {
        objectName: "desktopMediaLibraryRows"
        visible: !section.mobile
        x: 16
        width: section.rowWidth - 32
        height: visible ? implicitHeight : 0

        TextAction {
            objectName: "addFolderButton"
            text: Rendering.label(Localization.ADD_NEW_FOLDER)
            onClicked: MediaLibrarySettings.add()
        }
        Item { width: 1; height: 8 }
        Text {
            text: Localization.ADDED_FOLDERS
            textFormat: Text.PlainText
            font: Layouts.theme.textTheme.bodySmall.font
            color: Layouts.theme.colorScheme.onSurfaceVariant
        }
        FolderList { width: parent.width }

        // The scan's progress.
        Column {
            objectName: "refreshIndicator"
            visible: section.scanning
            width: parent.width
            height: visible ? implicitHeight : 0
            Item { width: 1; height: 16 }
            Text {
                objectName: "refreshText"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: { Localization.DISCOVERING_FILES; return LibraryFrame.progressText(MediaLibrary.done, MediaLibrary.total) }
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Layouts.theme.textTheme.bodyMedium.font
                color: Layouts.theme.colorScheme.onSurface
            }
            Item { width: 1; height: 8 }
            ProgressBar {
                readonly property var progress: MediaLibrarySettings.progressValue(MediaLibrary.done, MediaLibrary.total)
                width: parent.width
                from: 0
                to: 1
                indeterminate: progress === undefined
                value: progress === undefined ? 0 : progress
            }
            Item { width: 1; height: 16 }
        }

        Row {
            x: -Rendering.textButtonPadding
            ThemedButton {
                objectName: "refreshButton"
                kind: "text"
                text: Rendering.label(Localization.REFRESH)
                onClicked: MediaLibrarySettings.rescan()
            }
            ThemedButton {
                objectName: "reindexButton"
                kind: "text"
                text: Rendering.label(Localization.REINDEX)
                onClicked: MediaLibrarySettings.rebuild()
            }
        }
        TextAction {
            objectName: "albumParametersButton"
            text: Rendering.label(Localization.EDIT_ALBUM_PARAMETERS_TITLE)
            onClicked: section.openAlbumParameters()
        }
        TextAction {
            objectName: "minimumFileSizeButton"
            text: Rendering.label(Localization.EDIT_MINIMUM_FILE_SIZE)
            onClicked: MediaLibrarySettings.chooseMinimumFileSize()
        }
        TextAction {
            objectName: "visibleTabsButton"
            text: Rendering.label(Localization.CONFIGURE_VISIBLE_TABS_TITLE)
            onClicked: tabsDialog.open()
        }
    }

    // Mobile.
    Column {
        objectName: "mobileMediaLibraryRows"
        visible: section.mobile
        width: section.rowWidth
        height: visible ? implicitHeight : 0

        ListItem {
            width: parent.width
            title: Localization.ADD_NEW_FOLDER
            subtitle: Localization.ADD_NEW_FOLDER_SUBTITLE
            onClicked: MediaLibrarySettings.add()
        }
        ListItem {
            width: parent.width
            title: Localization.REFRESH
            subtitle: Localization.REFRESH_SUBTITLE
            onClicked: MediaLibrarySettings.rescan()
        }
        ListItem {
            width: parent.width
            title: Localization.REINDEX
            subtitle: Localization.REINDEX_SUBTITLE
            onClicked: MediaLibrarySettings.rebuild()
        }
        ListItem {
            width: parent.width
            title: Localization.EDIT_ALBUM_PARAMETERS_TITLE
            subtitle: Localization.EDIT_ALBUM_PARAMETERS_SUBTITLE
            onClicked: section.openAlbumParameters()
        }
        ListItem {
            objectName: "mobileMinimumFileSize"
            width: parent.width
            title: Localization.EDIT_MINIMUM_FILE_SIZE
            subtitle: MediaLibrarySettings.minimumFileSizeLabel
            onClicked: MediaLibrarySettings.chooseMinimumFileSize()
        }
        ListItem {
            width: parent.width
            title: Localization.CONFIGURE_VISIBLE_TABS_TITLE
            subtitle: Localization.CONFIGURE_VISIBLE_TABS_SUBTITLE
            onClicked: tabsDialog.open()
        }
        Item { width: 1; height: 8 }
        Text {
            x: 16
            text: Localization.ADDED_FOLDERS
            textFormat: Text.PlainText
            font: Layouts.theme.textTheme.bodySmall.font
            color: Layouts.theme.colorScheme.onSurfaceVariant
        }
        FolderList { x: 16; width: parent.width - 32 }
    }

    SwitchRow {
        objectName: "refreshUponStartRow"
        title: Localization.REFRESH_MEDIA_LIBRARY_UPON_START
        setting: "refreshUponStart"
        on: MediaLibrarySettings.refreshUponStart
    }
    SwitchRow {
        objectName: "coverFallbackRow"
        title: Localization.LOOKUP_FOR_FALLBACK_COVERS
        setting: "coverFallback"
        on: MediaLibrarySettings.coverFallback
    }
    SwitchRow {
        objectName: "artistImagesRow"
        title: Localization.DISPLAY_ARTIST_IMAGES
        setting: "artistImages"
        on: MediaLibrarySettings.artistImages
    }
}
