import QtQuick
import Sonarell.Layouts

// Sixty lines of several lengths whose current line the test moves, with
// the cross-fades running, on a dark surface.
Rectangle {
    width: 960
    height: 540
    color: "#101014"

    LyricsView {
        objectName: "lyrics"
        anchors.fill: parent
        duration: 120
        index: 0
        focusedColor: "white"
        unfocusedColor: "white"
        focusedFont.pixelSize: 64
        unfocusedFont.pixelSize: 40
        lyrics: {
            const words = ["river", "carry", "me", "over", "the", "silver", "hills", "softly"]
            const result = []
            for (let i = 0; i < 60; ++i) {
                const line = []
                for (let w = 0; w < 2 + i % 7; ++w)
                    line.push(words[(i * 3 + w) % words.length])
                result.push(line.join(" "))
            }
            return result
        }
    }
}
