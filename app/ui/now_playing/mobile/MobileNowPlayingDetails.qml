import QtQuick

import Sonarell.Layouts
import Sonarell.MediaPlayer
import Sonarell.NowPlaying
import Sonarell.Utils

// The grown mobile bar's details block: the current item's title, its
// artists and (with the setting on) the audio format. Material 2: 16 inside
// the left, top and right edges and 12 above the bottom, 2 between the
// lines, in the bar's text colour; Material 3: width / 9 + 4 inside the
// sides and 16 above and below, in the theme's colours. Its height is read
// live by the bar.
Item {
    id: root
    objectName: "mobileNowPlayingDetails"

    property bool material3: false
    required property var colors
    readonly property color textColor: root.colors.hasText ? root.colors.text : Layouts.theme.colorScheme.onSurface
    readonly property real side: material3 ? width / 9 + 4 : 16
    readonly property alias titleText: title
    readonly property alias artistsText: artists
    readonly property alias audioFormatText: audioFormat

    implicitHeight: column.implicitHeight + (material3 ? 32 : 16 + 12)

    Column {
        id: column
        x: root.side
        y: 16
        width: Math.max(0, root.width - 2 * root.side)
        spacing: root.material3 ? 0 : 2

        Text {
            id: title
            objectName: "detailsTitle"
            width: parent.width
            text: MediaPlayer.current.title ?? ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font: root.material3 ? Layouts.theme.textTheme.headlineMedium.font : Layouts.theme.textTheme.headlineSmall.font
            color: root.material3 ? Layouts.theme.colorScheme.onSurface : root.textColor
            lineHeight: 1.5
        }
        Text {
            id: artists
            objectName: "detailsArtists"
            width: parent.width
            text: NowPlaying.artistSegments(MediaPlayer.current.subtitle ?? [], true).map(segment => segment.text).join(", ")
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font: Layouts.theme.textTheme.bodyLarge.font
            color: root.material3 ? Rendering.colorOr(Layouts.theme.colorScheme.onSurfaceVariant,
                                                      Layouts.theme.colorScheme.onSurface)
                                  : root.textColor
        }
        Text {
            id: audioFormat
            objectName: "detailsAudioFormat"
            width: parent.width
            visible: NowPlaying.nowPlayingAudioFormat
            text: MediaPlayer.audioFormatLabel
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font: Layouts.theme.textTheme.bodyLarge.font
            color: root.material3 ? Rendering.colorOr(Layouts.theme.colorScheme.onSurfaceVariant,
                                                      Layouts.theme.colorScheme.onSurface)
                                  : root.textColor
            lineHeight: 1.5
        }
    }
}
