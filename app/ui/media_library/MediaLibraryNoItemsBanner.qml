import QtQuick
import QtQuick.Controls

import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.Ui
import Sonarell.Utils

// Shown instead of the library page while the library has no tracks.
Item {
    id: banner
    objectName: "mediaLibraryNoItemsBanner"

    Column {
        anchors.centerIn: parent
        width: Math.min(480, banner.width - 32)
        spacing: 0

        BannerPicture {
            objectName: "bannerPicture"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 164
            height: 164
            picture: "media_library"
            material3: Rendering.isMaterial3OrGreater
            dark: Layouts.theme.dark
            surface: Layouts.theme.colorScheme.surface
            onSurface: Layouts.theme.colorScheme.onSurface
            primary: Layouts.theme.colorScheme.primary
            inversePrimary: Rendering.colorOr(Layouts.theme.colorScheme.inversePrimary, Layouts.theme.colorScheme.onPrimary)
        }
        Item { width: 1; height: 16 }
        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
            text: Localization.MEDIA_LIBRARY_NO_ITEMS_TITLE
            font: Layouts.theme.textTheme.titleLarge.font
            color: Layouts.theme.colorScheme.onSurface
        }
        Item { width: 1; height: 8 }
        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
            text: Localization.MEDIA_LIBRARY_NO_ITEMS_SUBTITLE
            font: Layouts.theme.textTheme.bodyMedium.font
            color: Layouts.theme.colorScheme.onSurfaceVariant
        }
        Item { width: 1; height: 16 }
        Button {
            objectName: "goToSettingsButton"
            anchors.horizontalCenter: parent.horizontalCenter
            flat: true
            text: Rendering.labelText(Localization.GO_TO_SETTINGS)
            onClicked: Router.push("/settings")
        }
    }
}
