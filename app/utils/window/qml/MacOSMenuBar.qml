import QtQuick

// The application menu of the macOS host; this platform has none, so the
// content is shown as it is.
Item {
    default property alias content: holder.data

    Item {
        id: holder
        anchors.fill: parent
    }
}
