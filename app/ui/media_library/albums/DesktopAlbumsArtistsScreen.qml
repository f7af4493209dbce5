import QtQuick
import QtQuick.Controls
import Sonarell.Layouts
import Sonarell.Utils
import Sonarell.LibraryScreens

// The albums sorted by album artist on the desktop: the album artists as a
// narrow list at the left and, at the right, a section of album tiles under
// a caption per album artist. Tapping an artist scrolls the albums so that
// its caption sits 8 below the top; a caption's play button plays all of
// that artist's albums.
Item {
    id: root
    objectName: "desktopAlbumsArtistsScreen"

    required property AlbumsModel albums
    property string location: "/media-library/albums"
    property string storageKey: ""
    // The tab's header row (section 0) and the tile.
    property Component libraryHeader: null
    property Component albumCell: null

    readonly property int artistCount: albums.groupNames.length
    readonly property Flickable flickable: albumPane
    readonly property alias albumPane: albumPane
    readonly property Flickable artistPane: artistLoader.item

    // Scrolls the albums to the section of artist k (from 0).
    function showArtist(k) {
        return albumPane.animateToHeader(k + 1, -8)
    }

    // A new artist count builds the list afresh.
    Loader {
        id: artistLoader
        width: 172
        height: parent.height
        property int key: root.artistCount
        onKeyChanged: { active = false; active = true }
        sourceComponent: ScrollViewBuilder {
            objectName: "albumArtistsPane"
            margin: 0
            span: 1
            headers: false
            sectionCount: root.artistCount
            itemCounts: { const counts = []; for (let k = 0; k < root.artistCount; ++k) counts.push(1); return counts }
            itemWidth: width
            itemHeight: 28
            topPadding: 4
            bottomPadding: 4
            storageKey: root.storageKey === "" ? "" : root.storageKey + "-artists"
            itemDelegate: Item {
                id: artistRow
                objectName: "albumArtistRow"
                property int section: 0
                property int item: 0
                property real itemWidth: 0
                property real itemHeight: 0
                readonly property string name: root.albums.groupNames[section] ?? ""
                width: itemWidth
                height: itemHeight
                Text {
                    anchors.fill: parent
                    leftPadding: 8
                    rightPadding: 8
                    verticalAlignment: Text.AlignVCenter
                    text: artistRow.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: Layouts.theme.textTheme.bodyMedium.font
                    color: Layouts.theme.textTheme.bodyMedium.color
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.showArtist(artistRow.section)
                }
            }
        }
    }

    Rectangle {
        id: divider
        x: 172
        width: 1
        height: parent.height
        color: Layouts.theme.dividerColor
    }

    ScrollViewBuilder {
        id: albumPane
        objectName: "albumsGroupedPane"
        readonly property var helper: { root.width; return ScrollViewBuilderHelper.album() }
        readonly property var padding: Rendering.mediaLibraryScrollViewBuilderPadding

        x: 173
        width: Math.max(0, parent.width - 173)
        height: parent.height
        margin: Rendering.margin
        span: helper.hasSpan ? helper.span : 0
        itemWidth: helper.itemWidth
        itemHeight: helper.itemHeight
        alignment: SectionedLayout.Start
        headers: true
        headerExtent: 52
        headerPadding: ({ left: 0, top: 0, right: 0, bottom: 0 })
        sectionCount: root.artistCount + 1
        itemCounts: [0].concat(root.albums.groupCounts)
        leftPadding: padding.left
        topPadding: padding.top
        rightPadding: padding.right
        bottomPadding: padding.bottom
        itemDelegate: root.albumCell
        headerDelegate: Item {
            id: header
            objectName: "albumArtistHeader"
            property int section: 0
            property real headerExtent: 0
            readonly property string name: section > 0 ? root.albums.groupNames[section - 1] ?? "" : ""

            Loader {
                anchors.fill: parent
                active: header.section === 0 && root.libraryHeader !== null
                sourceComponent: root.libraryHeader
            }
            SubHeader {
                objectName: "albumArtistCaption"
                visible: header.section > 0
                anchors.fill: parent
                anchors.leftMargin: Rendering.margin
                anchors.rightMargin: Rendering.margin
                anchors.bottomMargin: Rendering.margin
                horizontalPadding: 0
                text: header.name
                trailing: Component {
                    Text {
                        objectName: "playAlbumArtist"
                        text: "play_arrow"
                        font.family: "Material Icons"
                        font.pixelSize: 20
                        color: Layouts.theme.iconTheme.color.a > 0 ? Layouts.theme.iconTheme.color
                                                                   : Layouts.theme.colorScheme.onSurface
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: root.albums.playGroup(header.section - 1)
                        }
                    }
                }
            }
        }
    }
}
