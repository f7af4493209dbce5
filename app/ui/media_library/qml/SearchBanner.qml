import QtQuick
import QtQuick.Controls
import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.Ui
import Sonarell.Utils

// What the search screen shows before anything is typed (or, as
// SearchNoItemsBanner, when nothing matches).
Item {
    id: banner
    objectName: "searchBanner"

    property string title: Localization.SEARCH_BANNER_TITLE
    property string subtitle: Localization.SEARCH_BANNER_SUBTITLE
    // The banner illustration: an asset name of BannerPicture.
    property string picture: "media_library"

    Column {
        anchors.centerIn: parent
        width: Math.min(banner.width - 32, 480)
        spacing: 0

        BannerPicture {
            objectName: "bannerPicture"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 164
            height: 164
            picture: banner.picture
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
            font.pixelSize: Layouts.theme.textTheme.titleLarge.size
            text: banner.title
        }
        Item { width: 1; height: 8 }
        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
            font.pixelSize: Layouts.theme.textTheme.bodyMedium.size
            text: banner.subtitle
        }
    }
}
