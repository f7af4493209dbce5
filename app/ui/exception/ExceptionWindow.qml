import QtQuick
import QtQuick.Window

// A window of its own for the error view, used when the application's window
// itself could not be built. Plain Qt Quick only.
Window {
    id: window

    property string errorText
    property string stackTrace

    width: 1024
    height: 600
    visible: true
    title: "Sonarell"
    color: "#121212"

    ExceptionFallback {
        anchors.fill: parent
        errorText: window.errorText
        stackTrace: window.stackTrace
    }
}
