import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import QtQuick.Dialogs.quickimpl as DialogsImpl
import Sonarell.Layouts

// A row of the toolkit's file and folder dialogs, in their look: the icon
// and the name, and under the name the size (in the file dialog) at its
// start and the date at its end. The name is plain text cut with an
// ellipsis, and the size and the date are each cut before they would meet,
// however narrow the dialog.
DialogsImpl.FileDialogDelegate {
    id: control
    objectName: "pickerRow"

    required property int index
    required property string fileName
    required property url fileUrl
    required property real fileSize
    required property date fileModified
    required property bool fileIsDir
    // The file dialog's rows give the size; the folder dialog's the date only.
    property bool showSize: true
    // The size and the date: the theme's text colour faded, still readable
    // on the dialog's surface.
    readonly property color detailColor: Layouts.secondaryText(
        Layouts.theme.colorScheme.onSurface.a > 0 ? Layouts.theme.colorScheme.onSurface : Material.foreground,
        dialog && dialog.background ? dialog.background.color : Material.dialogColor)

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    width: ListView.view ? ListView.view.width : implicitWidth
    highlighted: ListView.isCurrentItem
    file: fileUrl

    padding: 16
    verticalPadding: 8
    spacing: 16
    icon.width: 16
    icon.height: 16
    icon.color: enabled ? Material.foreground : Material.hintTextColor
    icon.source: "qrc:/qt-project.org/imports/QtQuick/Dialogs/quickimpl/images/"
                 + (fileIsDir ? "folder" : "file") + "-icon-square.png"

    contentItem: Item {
        implicitWidth: glyph.width + control.spacing + name.implicitWidth
        implicitHeight: Math.max(glyph.height, name.implicitHeight + details.height)

        IconImage {
            id: glyph
            y: (name.height - height) / 2 + (parent.height - name.height - details.height) / 2
            width: control.icon.width
            height: control.icon.height
            source: control.icon.source
            sourceSize: Qt.size(control.icon.width, control.icon.height)
            color: control.icon.color
        }
        Column {
            x: glyph.width + control.spacing
            y: (parent.height - height) / 2
            width: Math.max(0, parent.width - x)
            Label {
                id: name
                objectName: "pickerRowName"
                width: parent.width
                text: control.fileName
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: control.icon.color
            }
            Item {
                id: details
                width: parent.width
                height: date.implicitHeight
                Label {
                    id: size
                    objectName: "pickerRowSize"
                    visible: control.showSize
                    width: Math.min(implicitWidth, parent.width)
                    text: control.showSize ? control.locale.formattedDataSize(control.fileSize) : ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: control.font.pixelSize * 0.75
                    color: control.detailColor
                }
                Label {
                    id: date
                    objectName: "pickerRowDate"
                    readonly property real room: parent.width - (control.showSize ? size.width + control.spacing : 0)
                    x: control.showSize ? parent.width - width : 0
                    width: Math.max(0, Math.min(implicitWidth, room))
                    text: Qt.formatDateTime(control.fileModified)
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: control.font.pixelSize * 0.75
                    color: control.detailColor
                }
            }
        }
    }

    background: Rectangle {
        implicitHeight: control.Material.delegateHeight
        color: control.highlighted ? Color.transparent(control.Material.accentColor, 0.08) : "transparent"
        Ripple {
            width: parent.width
            height: parent.height
            clip: visible
            pressed: control.pressed
            anchor: control
            active: control.down || control.visualFocus || control.hovered
            color: control.highlighted ? control.Material.highlightedRippleColor : control.Material.rippleColor
        }
    }
}
