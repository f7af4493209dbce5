import QtQuick
import QtQuick.Controls

import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.Ui
import Sonarell.Utils

// Shown over a folder of the folders tab that holds no folders and no
// library tracks; with other texts, over a folder that cannot be read.
Item {
    id: banner
    objectName: "foldersNoItemsBanner"

    property string title: Localization.FOLDERS_NO_ITEMS_TITLE
    property string subtitle: Localization.FOLDERS_NO_ITEMS_SUBTITLE

    Rectangle {
        anchors.fill: parent
        color: Layouts.theme.scaffoldBackgroundColor
    }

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
            objectName: "foldersBannerTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
            text: banner.title
            font: Layouts.theme.textTheme.titleLarge.font
            color: Layouts.theme.colorScheme.onSurface
        }
        Item { width: 1; height: 8 }
        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
            text: banner.subtitle
            font: Layouts.theme.textTheme.bodyMedium.font
            color: Layouts.theme.colorScheme.onSurfaceVariant
        }
    }
}
