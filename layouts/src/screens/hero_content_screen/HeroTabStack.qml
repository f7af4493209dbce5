import QtQuick

// The selected tab's content on a mobile hero page, as a section of the
// page's scroll view: as tall as the content says (its implicit height), or
// as the visible area when it says nothing.
Item {
    id: stack
    objectName: "heroTabStack"

    required property Item screen
    property real viewportHeight: 0
    readonly property Item current: screen.currentTab < children.length ? children[screen.currentTab] : null

    height: current ? current.height : 0

    function arrange() {
        for (let i = 0; i < children.length; ++i) {
            const child = children[i]
            const index = i
            child.x = 0
            child.y = 0
            child.width = Qt.binding(() => stack.width)
            child.height = Qt.binding(() => child.implicitHeight > 0 ? child.implicitHeight : Math.max(0, stack.viewportHeight))
            child.visible = Qt.binding(() => index === stack.screen.currentTab)
        }
    }
    onChildrenChanged: arrange()
}
