import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// Shown when starting failed: the error and the stack trace, as they are,
// however long. Reads no setting and no translated text, since those may be
// what failed; everything here is a stock control of the dark theme.
Page {
    id: page

    property string errorText
    property string stackTrace

    Material.theme: Material.Dark
    Material.accent: "#ffffff"
    background: Rectangle { color: "#121212" }

    header: ToolBar {
        height: 64
        // Drawn by hand: every scene graph, the software one included, shows it.
        background: Rectangle { color: "#272727" }
        Label {
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: "Error"
            font.pixelSize: 20
            font.weight: Font.Medium
            textFormat: Text.PlainText
        }
    }

    Flickable {
        id: scroller
        objectName: "exceptionScroller"
        anchors.fill: parent
        clip: true
        contentWidth: Math.max(width, column.implicitWidth + 32)
        contentHeight: column.implicitHeight
        // Stops at its ends, with the application's fling (this window runs
        // without the application's modules).
        boundsBehavior: Flickable.StopAtBounds
        boundsMovement: Flickable.StopAtBounds
        flickDeceleration: 1400
        maximumFlickVelocity: 64000
        ScrollBar.vertical: ScrollBar {}
        ScrollBar.horizontal: ScrollBar {}

        Column {
            id: column
            x: 16
            spacing: 0

            Item { width: 1; height: 32 }
            Label {
                text: "Exception"
                font.pixelSize: 22
                textFormat: Text.PlainText
            }
            Item { width: 1; height: 16 }
            // The exception's line wraps within the view; the stack trace
            // below keeps its lines and scrolls sideways.
            Label {
                objectName: "exceptionText"
                width: scroller.width - 32
                text: page.errorText
                font.pixelSize: 14
                textFormat: Text.PlainText
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            }
            Item { width: 1; height: 32 }
            Label {
                text: "Stack trace"
                font.pixelSize: 22
                textFormat: Text.PlainText
            }
            Item { width: 1; height: 16 }
            Label {
                objectName: "stackTraceText"
                text: page.stackTrace
                font.pixelSize: 14
                font.family: "monospace"
                textFormat: Text.PlainText
                wrapMode: Text.NoWrap
            }
            Item { width: 1; height: 32 }
        }
    }
}
