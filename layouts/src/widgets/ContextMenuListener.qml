import QtQuick

// Reports a click of the secondary mouse button on the view it sits in: on
// release, with the position (left, top: the pointer in window coordinates;
// right, bottom: the window's width and height) that the popup menus take.
// A press counts only when it comes from a mouse and the secondary button
// alone is down. It only watches: no event is taken from the view, no
// gesture is claimed, and primary clicks reach the view as before.
PointHandler {
    id: root

    // Whether the last press was the secondary button alone.
    property bool secondaryButtonDown: false
    property int _buttons: 0

    signal secondaryPressed(var position)

    acceptedDevices: PointerDevice.Mouse
    acceptedButtons: Qt.AllButtons
    grabPermissions: PointerHandler.ApprovesTakeOverByAnything

    function _changed(buttons) {
        const previous = _buttons
        _buttons = buttons
        if ((buttons & ~previous) !== 0) {
            secondaryButtonDown = buttons === Qt.RightButton
        } else if ((previous & ~buttons) !== 0 && secondaryButtonDown) {
            const window = root.parent ? root.parent.Window.window : null
            root.secondaryPressed({
                left: point.scenePosition.x,
                top: point.scenePosition.y,
                right: window ? window.width : 0,
                bottom: window ? window.height : 0
            })
        }
    }

    onActiveChanged: _changed(active ? Number(point.pressedButtons) : 0)
    onPointChanged: if (active) _changed(Number(point.pressedButtons))
}
