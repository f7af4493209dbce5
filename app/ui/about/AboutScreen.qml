import QtQuick
import QtQuick.Controls

import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.Ui
import Sonarell.Utils

// "/about": the logo, the name and version, the project's links and the
// developer's. A link whose address this build was not given is not shown;
// a group with no rows left is not shown either.
Item {
    id: screen
    objectName: "aboutScreen"

    property var page: null
    // The page's name: the route's title.
    readonly property string title: page && page.title ? page.title : Localization.ABOUT
    readonly property alias content: sliver

    readonly property var scheme: Layouts.theme.colorScheme
    readonly property bool material3: Rendering.isMaterial3
    readonly property bool dark: scheme.dark
    readonly property color logoForeground0: dark ? scheme.onSurface : scheme.onPrimary
    readonly property color logoForeground1: dark ? scheme.onSurfaceVariant : scheme.primaryContainer
    readonly property color headerBackground: dark ? Rendering.colorOr(scheme.inversePrimary, scheme.onPrimary) : scheme.primary
    readonly property real band: Math.min(832, sliver.width)
    // Space at the ends of the groups: 8 on the desktop and the Material 2
    // mobile layout.
    readonly property real groupEnds: Rendering.isDesktop || (Rendering.isMobile && Rendering.isMaterial2) ? 8 : 0

    // The developer's two profile rows: the text (FOLLOW_ON_X) with its
    // quoted X replaced by the place's name.
    function follow(text, place) {
        return Localization.fillPlaceholders(text, { X: place })
    }

    // One row of a group: an icon (a Material icon name, or a component), a
    // title and the address it opens; hidden without an address.
    component LinkRow: ListItem {
        property string address
        property string iconName
        property Component mark: null
        readonly property bool shown: address.length > 0
        width: screen.band
        visible: shown
        height: visible ? implicitHeight : 0
        leading: mark !== null ? mark : iconComponent
        onClicked: LinkOpener.openExternal(address)

        property Component iconComponent: Component {
            MaterialIcon {
                name: iconName
                size: 24
                color: Layouts.theme.iconTheme.color
            }
        }
    }

    // A group's frame: a plain column under Material 3, an outlined card
    // under Material 2.
    component Group: Rectangle {
        default property alias rows: rowsColumn.data
        property bool hasRows: true
        property bool endSpace: true
        anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
        width: screen.band
        height: hasRows ? rowsColumn.height : 0
        visible: hasRows
        color: "transparent"
        radius: 8
        border.width: screen.material3 ? 0 : 1
        border.color: Rendering.colorOr(Layouts.theme.dividerColor, "transparent")

        Column {
            id: rowsColumn
            width: parent.width
        }
    }

    component CodeMark: MaterialIcon {
        name: "code"
        size: 24
        color: Layouts.theme.iconTheme.color
    }

    // The X mark: two crossing strokes in the icon colour.
    component XMark: Item {
        width: 24
        height: 24
        Repeater {
            model: [45, -45]
            Rectangle {
                required property var modelData
                anchors.centerIn: parent
                width: 26
                height: 3
                radius: 1
                rotation: modelData
                color: Layouts.theme.iconTheme.color
            }
        }
    }

    SliverContentScreen {
        id: sliver
        anchors.fill: parent
        caption: "Sonarell Music"
        title: Localization.ABOUT
        back: true

        SliverSpacer {}

        // The header: logo, name and version.
        Item {
            width: sliver.width
            height: 96

            Rectangle {
                id: header
                objectName: "aboutHeader"
                anchors.horizontalCenter: parent.horizontalCenter
                width: screen.band
                height: 96
                radius: screen.material3 ? Math.max(12, Layouts.theme.card.radius) : 8
                color: screen.material3 ? screen.headerBackground : "transparent"
                border.width: screen.material3 ? 0 : 1
                border.color: Rendering.colorOr(Layouts.theme.dividerColor, "transparent")
                clip: true

                Row {
                    height: 96
                    Rectangle {
                        width: screen.material3 ? 112 : 96
                        height: 96
                        radius: screen.material3 ? 0 : 8
                        color: screen.material3 ? "transparent" : "#651FFF"
                        ProjectLogo {
                            id: logo
                            objectName: "projectLogo"
                            anchors.centerIn: parent
                            width: 72
                            height: 72
                            material3: screen.material3
                            foreground0: screen.logoForeground0
                            foreground1: screen.logoForeground1
                        }
                    }
                    Item { width: screen.material3 ? 0 : 28; height: 1 }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        width: screen.band - x - 16
                        Label {
                            objectName: "productName"
                            width: parent.width
                            text: "Sonarell"
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font: Layouts.theme.textTheme.headlineSmall.font
                            color: screen.material3 ? screen.logoForeground0 : Layouts.theme.colorScheme.onSurface
                        }
                        Label {
                            objectName: "productVersion"
                            width: parent.width
                            text: ProjectDetails.version
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font: Layouts.theme.textTheme.bodyMedium.font
                            color: screen.material3 ? screen.logoForeground0 : Layouts.theme.colorScheme.onSurfaceVariant
                        }
                    }
                }
            }
        }

        Item { width: 1; height: 16 }

        // The project's links, and the update check when this build has one.
        Item {
            width: sliver.width
            height: linksGroup.height
            Group {
                id: linksGroup
                objectName: "linksGroup"
                hasRows: githubRow.shown || licenseRow.shown || privacyRow.shown || UpdateNotifier.enabled
                Item { width: 1; height: screen.groupEnds }
                LinkRow {
                    id: githubRow
                    objectName: "githubRow"
                    title: Localization.GITHUB
                    address: ProjectDetails.repositoryUrl
                    mark: Component { CodeMark {} }
                }
                LinkRow {
                    id: licenseRow
                    objectName: "licenseRow"
                    title: Localization.LICENSE
                    iconName: "description"
                    address: ProjectDetails.licenseUrl
                }
                LinkRow {
                    id: privacyRow
                    objectName: "privacyRow"
                    title: Localization.PRIVACY
                    iconName: "lock"
                    address: ProjectDetails.privacyUrl
                }
                ListItem {
                    id: updateRow
                    objectName: "updateCheckRow"
                    width: screen.band
                    visible: UpdateNotifier.enabled
                    height: visible ? implicitHeight : 0
                    title: Localization.CHECK_FOR_UPDATES
                    enabled: !UpdateNotifier.checking
                    leading: Component {
                        MaterialIcon { name: "update"; size: 24; color: Layouts.theme.iconTheme.color }
                    }
                    trailing: Component {
                        BusyIndicator {
                            width: 24
                            height: 24
                            running: UpdateNotifier.checking
                            visible: running
                        }
                    }
                    onClicked: UpdateNotifier.requestCheck()
                }
                Item { width: 1; height: screen.groupEnds }
            }
        }

        Item { width: 1; height: linksGroup.visible ? 16 : 0 }

        // The developer.
        Item {
            width: sliver.width
            height: developerGroup.height
            Group {
                id: developerGroup
                objectName: "developerGroup"
                hasRows: ProjectDetails.developerName.length > 0 || developerGithubRow.shown || developerXRow.shown
                SubHeader {
                    width: screen.band
                    text: Localization.DEVELOPER
                }
                ListItem {
                    id: nameRow
                    objectName: "developerNameRow"
                    width: screen.band
                    visible: ProjectDetails.developerName.length > 0
                    height: visible ? implicitHeight : 0
                    title: ProjectDetails.developerName
                    hoverEnabled: false
                    leading: Component {
                        MaterialIcon { name: "person"; size: 24; color: Layouts.theme.iconTheme.color }
                    }
                }
                LinkRow {
                    id: developerGithubRow
                    objectName: "developerGithubRow"
                    title: screen.follow(Localization.FOLLOW_ON_X, Localization.GITHUB)
                    address: ProjectDetails.developerGithubUrl
                    mark: Component { CodeMark {} }
                }
                LinkRow {
                    id: developerXRow
                    objectName: "developerXRow"
                    title: screen.follow(Localization.FOLLOW_ON_X, Localization.X)
                    address: ProjectDetails.developerXUrl
                    mark: Component { XMark {} }
                }
                Item { width: 1; height: screen.groupEnds }
            }
        }

        SliverSpacer {}
    }
}
