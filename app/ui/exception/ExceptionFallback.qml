import QtQuick

// The error view made of plain Qt Quick items only, for when even the stock
// controls cannot be loaded.
Rectangle {
    id: fallback

    property string errorText
    property string stackTrace

    color: "#121212"

    Flickable {
        anchors.fill: parent
        anchors.margins: 16
        clip: true
        contentWidth: Math.max(width, texts.implicitWidth)
        contentHeight: texts.implicitHeight
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: texts
            spacing: 16
            Text { text: "Error"; color: "white"; font.pixelSize: 22; textFormat: Text.PlainText }
            Text {
                width: fallback.width - 32
                text: fallback.errorText
                color: "white"
                textFormat: Text.PlainText
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            }
            Text { text: "Stack trace"; color: "white"; font.pixelSize: 22; textFormat: Text.PlainText }
            Text { text: fallback.stackTrace; color: "white"; textFormat: Text.PlainText }
        }
    }
}
