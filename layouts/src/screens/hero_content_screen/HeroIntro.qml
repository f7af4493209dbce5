import QtQuick

// The opening glide of a mobile hero page: the page starts `offset` down,
// waits for the fast duration, then scrolls to the top over the medium
// duration (ease-in-out) and reports `finished`. Nothing runs without an
// offset or with a zero medium duration. The timer and the animation go
// with the page.
Item {
    id: intro

    property Flickable flickable: null
    property real offset: 0
    property int fastDuration: 0
    property int mediumDuration: 0
    readonly property bool running: wait.running || glide.running

    signal finished()

    Component.onCompleted: {
        if (offset <= 0 || mediumDuration <= 0 || !flickable)
            return
        flickable.contentY = offset
        wait.start()
    }

    Timer {
        id: wait
        interval: Math.max(0, intro.fastDuration)
        onTriggered: glide.start()
    }

    NumberAnimation {
        id: glide
        target: intro.flickable
        property: "contentY"
        to: 0
        duration: intro.mediumDuration
        easing.type: Easing.BezierSpline
        easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1]
        onFinished: intro.finished()
    }
}
