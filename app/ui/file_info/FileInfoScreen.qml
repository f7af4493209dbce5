import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects

import Sonarell.FileInfo
import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.Ui
import Sonarell.Utils

// Every tag of one file or address (the route's "resource"), with its
// embedded picture, single values and the whole set to copy. Values come
// from the file: plain text.
Item {
    id: screen
    objectName: "fileInfoScreen"

    property var page: null
    readonly property alias model: info
    readonly property alias content: sliver
    readonly property bool mobile: Rendering.isMobile
    readonly property real band: mobile ? width : Math.min(832, width)

    FileInfoModel {
        id: info
        resource: screen.page && screen.page.query ? (screen.page.query.resource || "") : ""
    }

    SliverContentScreen {
        id: sliver
        anchors.fill: parent
        caption: "Sonarell Music"
        title: Localization.FILE_INFORMATION

        floatingActionButton: RoundButton {
            objectName: "copyJsonButton"
            width: 56
            height: 56
            radius: 16
            focusPolicy: Qt.NoFocus
            visible: info.ready
            hoverEnabled: true
            Accessible.name: Localization.COPY_AS_JSON
            ToolTip.visible: hovered
            ToolTip.text: Localization.COPY_AS_JSON
            contentItem: Text {
                text: "code"
                font.family: "Material Icons"
                font.pixelSize: 24
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: Layouts.theme.colorScheme.onSurface
            }
            onClicked: info.copyJson()
        }

        Item {
            objectName: "progress"
            visible: !info.ready
            width: sliver.width
            height: visible ? Math.max(200, sliver.height - 88 - 56) : 0
            BusyIndicator {
                anchors.centerIn: parent
                running: parent.visible
            }
        }

        Item {
            objectName: "pictureBand"
            visible: info.ready && info.picture.toString() !== ""
            width: sliver.width
            height: visible ? (screen.mobile ? width : 360 + 48) : 0
            // Desktop: on a card with 24 around it, the picture's corners
            // rounded with the card's less 8 (never below 0).
            Card {
                id: pictureCard
                objectName: "pictureCard"
                visible: !screen.mobile
                anchors.horizontalCenter: parent.horizontalCenter
                y: 24
                width: 360
                height: 360
                Image {
                    id: picture
                    objectName: "picture"
                    readonly property real radius: Math.max(0, pictureCard.settings.radius - 8)
                    anchors.fill: parent
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                    sourceSize.width: 720
                    sourceSize.height: 720
                    source: screen.mobile ? "" : info.picture
                    // The software renderer draws no shader effect: there the
                    // corners stay square.
                    layer.enabled: radius > 0 && GraphicsInfo.api !== GraphicsInfo.Software
                    layer.effect: OpacityMask {
                        maskSource: Rectangle {
                            width: picture.width
                            height: picture.height
                            radius: picture.radius
                        }
                    }
                }
            }
            Image {
                visible: screen.mobile
                anchors.fill: parent
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                // Not read back from sourceSize, which changes again as the
                // picture loads (a binding loop).
                readonly property int decodeWidth: Math.ceil(width * (Screen.devicePixelRatio || 1))
                sourceSize.width: decodeWidth
                source: screen.mobile && decodeWidth > 0 ? info.picture : ""
            }
        }

        Label {
            objectName: "errorText"
            visible: info.ready && info.error !== ""
            x: (sliver.width - screen.band) / 2 + 16
            width: screen.band - 32
            topPadding: 16
            bottomPadding: 16
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: info.error
            font: Layouts.theme.textTheme.bodyLarge.font
            color: Layouts.theme.colorScheme.error
        }

        // PROPERTY | VALUE | copy, scrolling sideways when too wide.
        // Stops at its ends, with the application's fling.
        DefaultFlickable {
            id: table
            objectName: "table"
            visible: info.ready
            x: (sliver.width - screen.band) / 2
            width: screen.band
            height: visible ? tableColumn.height + 16 : 0
            // The columns and the margin before them (the rows lie in the
            // content item: the column sizes are the table's).
            contentWidth: Math.max(width, tableColumn.x + tableColumn.width)
            contentHeight: tableColumn.height
            flickableDirection: Flickable.HorizontalFlick
            clip: true
            ScrollBar.horizontal: ScrollBar {}

            readonly property real keyWidth: 240
            readonly property real valueWidth: Math.max(320, width - keyWidth - 64 - 32)

            Column {
                id: tableColumn
                x: 16
                width: table.keyWidth + table.valueWidth + 64
                Row {
                    height: 48
                    Label {
                        width: table.keyWidth
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        text: Localization.PROPERTY
                        font: Layouts.theme.textTheme.titleSmall.font
                        color: Layouts.theme.colorScheme.onSurface
                    }
                    Label {
                        width: table.valueWidth
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        text: Localization.VALUE
                        font: Layouts.theme.textTheme.titleSmall.font
                        color: Layouts.theme.colorScheme.onSurface
                    }
                    Item { width: 64; height: 1 }
                }
                Repeater {
                    model: info
                    delegate: Row {
                        required property int index
                        required property string key
                        required property string value
                        objectName: "row_" + key
                        Label {
                            objectName: "key"
                            width: table.keyWidth
                            topPadding: 12
                            bottomPadding: 12
                            rightPadding: 16
                            wrapMode: Text.Wrap
                            textFormat: Text.PlainText
                            text: key.toUpperCase()
                            font: Layouts.theme.textTheme.bodyMedium.font
                            color: Layouts.theme.colorScheme.onSurfaceVariant
                        }
                        Label {
                            objectName: "value"
                            width: table.valueWidth
                            topPadding: 12
                            bottomPadding: 12
                            rightPadding: 16
                            wrapMode: Text.Wrap
                            maximumLineCount: 20
                            elide: Text.ElideRight
                            textFormat: Text.PlainText
                            text: value
                            font: Layouts.theme.textTheme.bodyMedium.font
                            color: Layouts.theme.colorScheme.onSurface
                        }
                        IconButton {
                            objectName: "copyValue"
                            width: 64
                            iconName: "content_copy"
                            iconSize: 18
                            splashRadius: 18
                            focusPolicy: Qt.NoFocus
                            onClicked: info.copyValue(index)
                        }
                    }
                }
            }
        }
    }
}
