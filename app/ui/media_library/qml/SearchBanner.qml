import QtQuick
import QtQuick.Controls
import Sonarell.Layouts
import Sonarell.Localization

// What the search screen shows before anything is typed (or, as
// SearchNoItemsBanner, when nothing matches).
Item {
    id: banner
    objectName: "searchBanner"

    property string title: Localization.SEARCH_BANNER_TITLE
    property string subtitle: Localization.SEARCH_BANNER_SUBTITLE
    property url picture: "qrc:/assets/vectors/project.svg"

    Column {
        anchors.centerIn: parent
        width: Math.min(banner.width - 32, 480)
        spacing: 0

        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            source: banner.picture
            sourceSize.height: 120
            fillMode: Image.PreserveAspectFit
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
