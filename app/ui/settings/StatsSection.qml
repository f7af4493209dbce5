import QtQuick
import QtQuick.Controls
import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.MediaLibrary
import Sonarell.Utils

// What the library holds: tracks, albums, artists and genres, counted from
// the library's lists and redrawn whenever they change.
SettingsSection {
    id: stats
    objectName: "statsSection"

    title: Localization.SETTINGS_SECTION_STATS_TITLE
    subtitle: Localization.SETTINGS_SECTION_STATS_SUBTITLE
    desktopPadding: 64

    readonly property var counts: [
        { icon: "music_note", label: Localization.TRACKS, count: MediaLibrary ? MediaLibrary.trackCount : 0 },
        { icon: "album", label: Localization.ALBUMS, count: MediaLibrary ? MediaLibrary.albumCount : 0 },
        { icon: "person", label: Localization.ARTISTS, count: MediaLibrary ? MediaLibrary.artistCount : 0 },
        { icon: "piano", label: Localization.GENRES, count: MediaLibrary ? MediaLibrary.genreCount : 0 }
    ]

    Item {
        width: stats.rowWidth
        height: box.height + (stats.mobile ? 16 : 0)

        Rectangle {
            id: box
            objectName: "statsBox"
            x: stats.mobile ? 16 : 0
            width: parent.width - (stats.mobile ? 32 : 0)
            height: table.height
            radius: 12
            clip: true
            color: "transparent"
            border.width: 1
            border.color: Layouts.theme.dividerColor

            Column {
                id: table
                width: parent.width

                component StatsRow: Row {
                    property string icon
                    property string type
                    property string count
                    property bool heading: false
                    width: table.width
                    height: heading ? 56 : 48
                    leftPadding: 16
                    rightPadding: 16
                    spacing: 16

                    Text {
                        width: 32
                        anchors.verticalCenter: parent.verticalCenter
                        text: parent.icon
                        font.family: "Material Icons"
                        font.pixelSize: 24
                        color: Layouts.theme.colorScheme.onSurfaceVariant
                    }
                    Text {
                        width: (parent.width - 32 - 64) / 2
                        anchors.verticalCenter: parent.verticalCenter
                        text: parent.type
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font: parent.heading ? Layouts.theme.textTheme.titleSmall.font
                                             : Layouts.theme.textTheme.bodyMedium.font
                        color: Layouts.theme.colorScheme.onSurface
                    }
                    Text {
                        objectName: "statsCount"
                        width: (parent.width - 32 - 64) / 2
                        anchors.verticalCenter: parent.verticalCenter
                        text: parent.count
                        textFormat: Text.PlainText
                        font: parent.heading ? Layouts.theme.textTheme.titleSmall.font
                                             : Layouts.theme.textTheme.bodyMedium.font
                        color: Layouts.theme.colorScheme.onSurface
                    }
                }

                StatsRow {
                    heading: true
                    type: Localization.TYPE
                    count: Localization.COUNT
                }
                Repeater {
                    model: stats.counts
                    delegate: Column {
                        required property var modelData
                        width: table.width
                        Rectangle {
                            width: parent.width
                            height: 1
                            color: Layouts.theme.dividerColor
                        }
                        StatsRow {
                            objectName: "statsRow"
                            icon: modelData.icon
                            type: modelData.label
                            count: String(modelData.count)
                        }
                    }
                }
            }
        }
    }
}
