import QtQuick
import QtQuick.Controls

import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.Ui
import Sonarell.Utils

// Shown in the tag editor instead of the properties of a file without tags;
// with other texts, above the properties of a file whose tags cannot be
// edited (detail: the reason in the file's own terms).
Item {
    id: banner
    objectName: "tagEditorNoTagsBanner"

    property string title: Localization.TAG_EDITOR_NO_TAGS_TITLE
    property string subtitle: Localization.TAG_EDITOR_NO_TAGS_SUBTITLE
    property string detail: ""

    implicitHeight: column.implicitHeight + 32

    Column {
        id: column
        anchors.horizontalCenter: parent.horizontalCenter
        y: 16
        width: Math.min(480, banner.width - 32)

        BannerPicture {
            objectName: "bannerPicture"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 164
            height: 164
            picture: "tag_editor"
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
        Item { width: 1; height: 8; visible: banner.detail !== "" }
        Label {
            objectName: "bannerDetail"
            visible: banner.detail !== ""
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: banner.detail
            font: Layouts.theme.textTheme.bodySmall.font
            color: Layouts.theme.colorScheme.onSurfaceVariant
        }
    }
}
