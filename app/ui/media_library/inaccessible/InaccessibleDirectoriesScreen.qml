import QtQuick
import QtQuick.Controls

import Sonarell.Inaccessible
import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.Ui
import Sonarell.Utils

// The library folders that could not be read at start (a detached drive, a
// moved folder). The page stays until every folder can be read again: back,
// Escape and refresh look again, and leave only when none is missing;
// remove takes a folder out of the library; settings opens the settings on
// top. Paths are shown as plain text.
Item {
    id: screen
    objectName: "inaccessibleDirectoriesScreen"

    property var page: null
    readonly property alias directories: directoriesModel
    readonly property alias hero: heroPage
    readonly property bool mobile: Rendering.isMobile

    InaccessibleDirectoriesModel {
        id: directoriesModel
        extra: screen.page ? screen.page.extra : null
        onAllFound: {
            if (screen.page)
                Router.removePage(screen.page)
        }
    }

    // Every way off the page runs the check instead; the page leaves by
    // itself once nothing is missing.
    RoutePopGuard {
        id: guard
        page: screen.page
        enabled: directoriesModel.count > 0
        onRequested: {
            guard.stay()
            directoriesModel.check()
        }
    }

    Action {
        id: refreshAction
        objectName: "refreshAction"
        icon.name: "refresh"
        text: Localization.REFRESH
        onTriggered: directoriesModel.check()
    }
    Action {
        id: settingsAction
        objectName: "settingsAction"
        icon.name: "settings"
        text: Localization.SETTINGS
        onTriggered: Router.push("/settings")
    }

    // The red of the warning, with the picture of a folder that cannot be
    // found on it.
    Component {
        id: heroColour
        Rectangle {
            objectName: "inaccessibleHero"
            color: "#C62828"
            Item {
                objectName: "inaccessibleHeroPicture"
                anchors.centerIn: parent
                width: Math.min(parent.width, parent.height) * 0.6
                height: width
                Text {
                    anchors.centerIn: parent
                    text: "folder"
                    font.family: "Material Icons"
                    font.pixelSize: Math.max(1, parent.height)
                    color: "white"
                    opacity: 0.92
                }
                Rectangle {
                    x: parent.width * 0.55
                    y: parent.height * 0.5
                    width: parent.width * 0.42
                    height: width
                    radius: width / 2
                    color: "white"
                    Text {
                        anchors.centerIn: parent
                        text: "priority_high"
                        font.family: "Material Icons"
                        font.pixelSize: Math.max(1, parent.height * 0.8)
                        color: "#C62828"
                    }
                }
            }
        }
    }

    Component {
        id: pathCell
        TappableText {
            objectName: "folderCell"
            property var value
            property int row: -1
            segments: [{ text: value === undefined ? "" : String(value) }]
            separator: ", "
        }
    }

    Component {
        id: removeCell
        Item {
            property var value
            property int row: -1
            implicitHeight: 36
            ThemedButton {
                objectName: "removeButton"
                kind: "text"
                anchors.verticalCenter: parent.verticalCenter
                enabled: !directoriesModel.removing
                text: Rendering.label(Localization.REMOVE)
                onClicked: directoriesModel.remove(String(parent.value))
            }
        }
    }

    Component {
        id: folderIcon
        Text {
            property int row: -1
            property var value
            text: "folder"
            font.family: "Material Icons"
            font.pixelSize: 32
            color: Layouts.theme.colorScheme.onSurfaceVariant
        }
    }

    Item {
        id: foldersTab
        objectName: "inaccessibleFoldersTab"

        ListItemTable {
            id: table
            objectName: "inaccessibleFoldersTable"
            anchors.fill: parent
            anchors.margins: 16
            model: directoriesModel
            columnLabels: [Localization.FOLDER, ""]
            cellRoles: ["folder", "action"]
            cellComponents: [pathCell, removeCell]
            columnFractions: [0.8, 0.2]
            leadingComponent: folderIcon
        }
    }

    HeroContentScreen {
        id: heroPage
        objectName: "inaccessibleHeroPage"
        anchors.fill: parent
        framed: true
        hero: heroColour
        caption: "Sonarell Music"
        title: Localization.MEDIA_LIBRARY_INACCESSIBLE_FOLDERS_TITLE
        subtitle: {
            const text = Localization.fillPlaceholders(Localization.MEDIA_LIBRARY_INACCESSIBLE_FOLDERS_SUBTITLE,
                                                       { "OPERATING_SYSTEM": "GNU/Linux" })
            return screen.mobile || !Rendering.isDesktop ? text.replace(/\s+/g, " ") : text
        }
        actions: [refreshAction, settingsAction]
        tabLabels: [""]
        tabChildren: [foldersTab]
        back: true
    }
}
