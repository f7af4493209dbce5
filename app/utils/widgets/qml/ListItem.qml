import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sonarell.Layouts

// A text row: a one-line title, an optional subtitle of up to two lines,
// optional leading and trailing views and a tap (clicked). The row becomes a
// three-line row by itself when its subtitle needs two lines or more at the
// width it has. Title and subtitle are plain text.
ItemDelegate {
    id: root

    property string title
    property string subtitle
    property Component leading: null
    property Component trailing: null

    readonly property bool hasSubtitle: subtitle.length > 0
    readonly property bool isThreeLine: hasSubtitle && probe.lineCount >= 2
    readonly property alias titleLabel: titleText
    readonly property alias subtitleLabel: subtitleText

    readonly property var tileTheme: Layouts.theme.listTile
    readonly property var textTheme: Layouts.theme.textTheme

    focusPolicy: Qt.NoFocus
    implicitHeight: !hasSubtitle ? 56 : isThreeLine ? 88 : 72
    leftPadding: 16
    rightPadding: 16
    topPadding: isThreeLine ? 12 : 8
    bottomPadding: isThreeLine ? 12 : 8

    contentItem: RowLayout {
        spacing: 16

        Loader {
            Layout.alignment: root.isThreeLine ? Qt.AlignTop : Qt.AlignVCenter
            sourceComponent: root.leading
            active: root.leading !== null
            visible: active
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 2

            Text {
                id: titleText
                Layout.fillWidth: true
                text: root.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: root.textTheme.bodyLarge.font
                color: Layouts.theme.colorScheme.onSurface
            }

            Text {
                id: subtitleText
                Layout.fillWidth: true
                visible: root.hasSubtitle
                text: root.subtitle
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font: root.textTheme.bodyMedium.font
                color: Layouts.theme.colorScheme.onSurfaceVariant

                // Lays the whole subtitle out at the width the row gives it,
                // to learn how many lines it needs.
                // Drawn fully transparent: a hidden text is not laid out again.
                Text {
                    id: probe
                    opacity: 0
                    width: subtitleText.width
                    text: root.subtitle
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: subtitleText.font
                }
            }
        }

        Loader {
            Layout.alignment: Qt.AlignVCenter
            sourceComponent: root.trailing
            active: root.trailing !== null
            visible: active
        }
    }
}
