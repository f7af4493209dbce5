import QtQuick

// Shown while the application starts: the product's colour and logo,
// nothing else, and nothing reacts to input.
Rectangle {
    id: splash
    color: "#6200ea"

    Image {
        anchors.centerIn: parent
        width: 196
        height: 196
        sourceSize.width: 196
        sourceSize.height: 196
        source: "qrc:/assets/vectors/project.svg"
        fillMode: Image.PreserveAspectFit
        smooth: true
    }
}
