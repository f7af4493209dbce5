import QtQuick
import QtQuick.Controls
import Sonarell.Layouts
import Sonarell.Utils

// One section of the settings page: a title, a subtitle and its rows.
// Desktop: a column 832 wide in the middle of the page, the header padded 64
// on each side, a 16 gap, the rows padded by `desktopPadding`, then the
// page's spacer. Mobile: a sub-header with the title, the rows and a divider
// (no subtitle). Rows take the width of `rowWidth`.
Item {
    id: section

    property string title
    property string subtitle
    property real desktopPadding: 48
    default property alias rows: rowColumn.data
    readonly property bool mobile: Rendering.isMobile
    readonly property real boxWidth: mobile ? width : Math.min(832, width)
    readonly property real rowWidth: mobile ? width : Math.max(0, boxWidth - 2 * desktopPadding)

    width: parent ? parent.width : 0
    implicitHeight: column.height

    Component.onCompleted: {
        if (!Rendering.isDesktop && !Rendering.isMobile)
            Layouts.reportUnbuiltVariant("SettingsSection", Layouts.theme.layoutVariant)
    }

    Column {
        id: column
        x: (section.width - section.boxWidth) / 2
        width: section.boxWidth

        SubHeader {
            visible: section.mobile
            height: visible ? implicitHeight : 0
            width: parent.width
            text: section.title
        }
        Item {
            visible: section.mobile
            width: 1
            height: visible ? 2 : 0
        }

        Column {
            objectName: "sectionHeader"
            visible: !section.mobile
            x: 64
            width: parent.width - 128
            spacing: 2
            Text {
                objectName: "sectionTitle"
                width: parent.width
                text: section.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Layouts.theme.textTheme.titleLarge.font
                color: Layouts.theme.colorScheme.onSurface
            }
            Text {
                width: parent.width
                text: section.subtitle
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Layouts.theme.textTheme.bodyMedium.font
                color: Layouts.theme.colorScheme.onSurfaceVariant
            }
        }
        Item {
            visible: !section.mobile
            width: 1
            height: visible ? 16 : 0
        }

        Column {
            id: rowColumn
            objectName: "sectionRows"
            x: section.mobile ? 0 : section.desktopPadding
            width: section.rowWidth
        }

        Rectangle {
            visible: section.mobile
            width: parent.width
            height: visible ? 1 : 0
            color: Layouts.theme.dividerColor
        }
        SliverSpacer {
            visible: !section.mobile
            width: parent.width
            height: visible ? implicitHeight : 0
        }
    }
}
