import QtQuick
import Sonarell.Layouts

// Thirty lines with line 15 current, on a dark surface.
Rectangle {
    width: 960
    height: 540
    color: "#101014"

    LyricsView {
        objectName: "lyrics"
        anchors.fill: parent
        duration: 0
        index: 15
        focusedColor: "white"
        unfocusedColor: "white"
        focusedFont.pixelSize: 64
        unfocusedFont.pixelSize: 40
        lyrics: {
            const result = []
            for (let i = 0; i < 30; ++i)
                result.push(i === 15 ? "The current line, sharp and bright" : "A neighbouring line number " + i)
            return result
        }
    }
}
