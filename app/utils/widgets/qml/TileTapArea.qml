import QtQuick

// The press area of a library tile: a tap emits tapped(), a long press
// longPressed(). A press that moves further than the drag distance before
// it is released is a drag, as rows treat it: it is neither a tap nor a long
// press, also where the view under it cannot scroll that way and so leaves
// the press to the tile.
MouseArea {
    id: area

    // The press under way has moved past the drag distance.
    property bool moved: false
    property point pressedAt

    signal tapped()
    signal longPressed()

    onPressed: (mouse) => {
        pressedAt = mapToItem(null, mouse.x, mouse.y)
        moved = false
    }
    onPositionChanged: (mouse) => {
        if (!pressed || moved)
            return
        const at = mapToItem(null, mouse.x, mouse.y)
        if (Math.hypot(at.x - pressedAt.x, at.y - pressedAt.y) > Qt.styleHints.startDragDistance)
            moved = true
    }
    onClicked: if (!moved) tapped()
    onPressAndHold: if (!moved) longPressed()
}
