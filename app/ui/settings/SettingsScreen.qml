import QtQuick
import QtQuick.Controls

import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.MediaLibrary
import Sonarell.Settings
import Sonarell.Ui
import Sonarell.Utils

// The page of every setting, route "/settings": one scrolling column of
// sections under the title, the about action in the bar and, while the
// library scans, a thin progress strip under the bar.
Item {
    id: screen
    objectName: "settingsScreen"

    property var page: null
    readonly property alias content: sliver
    readonly property bool scanning: MediaLibrary ? MediaLibrary.refreshing : false
    // done ÷ total, at most 1; undefined while no count of files done exists.
    readonly property var progress: MediaLibrary ? MediaLibrarySettings.progressValue(MediaLibrary.done, MediaLibrary.total)
                                                 : undefined

    SliverContentScreen {
        id: sliver
        objectName: "settingsContent"
        anchors.fill: parent
        caption: "Sonarell Music"
        title: Localization.SETTINGS
        actions: [
            Action {
                objectName: "aboutAction"
                icon.name: "info"
                text: Localization.ABOUT
                onTriggered: Router.push("/about")
            }
        ]

        SliverSpacer { width: sliver.width }
        MediaLibrarySection { width: sliver.width }
        StatsSection { width: sliver.width }
        DisplaySection { width: sliver.width }
        NowPlayingScreenSection { width: sliver.width }
        LastfmSection { width: sliver.width }
        PermissionsSection { width: sliver.width }
        LanguageSection { width: sliver.width }
        MiscellaneousSection { width: sliver.width }
        SliverSpacer { width: sliver.width }
    }

    // The scan's strip, 2 high, under the app bar.
    ProgressBar {
        id: strip
        objectName: "scanStrip"
        visible: screen.scanning
        y: Rendering.isMobile ? 0 : 64 + Layouts.captionHeight
        width: parent.width
        height: 2
        padding: 0
        from: 0
        to: 1
        indeterminate: screen.progress === undefined
        value: screen.progress === undefined ? 0 : screen.progress
        background: Rectangle {
            implicitHeight: 2
            color: Layouts.withOpacity(Layouts.theme.colorScheme.primary, 0.24)
        }
    }
}
