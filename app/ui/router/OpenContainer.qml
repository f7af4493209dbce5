import QtQuick
import Sonarell.Ui

// A tile that opens a page growing out of it. The tile's content goes on a
// surface in the closed colour with the closed corner radius; a page pushed
// with this container as its source (Router, RouterStack) grows out of the
// container's rectangle, blending that colour into the page's, and shrinks
// back into it when it closes. closed() tells that the page has left the
// stack, with the value it closed with (undefined when it was taken off
// otherwise). A container that is gone by then tells nothing.
Item {
    id: container
    objectName: "openContainer"

    default property alias content: surface.data
    property color closedColor: "transparent"
    property real closedRadius: 0
    // A tap anywhere on the container calls open() (else the content
    // handles its own taps and calls open() itself).
    property bool tappable: false
    // Opens the page, with this container as its source; called by a tap
    // when tappable.
    property var openAction: null

    // The colour the navigator's transition starts from.
    readonly property color surfaceColor: closedColor
    // The page that grew out of this container, while it is on the stack.
    readonly property var openPage: {
        const pages = Router.homePages.concat(Router.rootPages)
        for (let i = 0; i < pages.length; ++i) {
            if (pages[i] && pages[i].source === container)
                return pages[i]
        }
        return null
    }
    // The page whose end the container waits for.
    property QtObject watchedPage: null

    signal closed(var result)

    function open() {
        if (typeof openAction === "function")
            openAction(container)
    }

    onOpenPageChanged: if (openPage) watchedPage = openPage
    Connections {
        target: container.watchedPage
        function onFinished(result) {
            container.watchedPage = null
            container.closed(result)
        }
    }

    Rectangle {
        id: surface
        objectName: "openContainerSurface"
        anchors.fill: parent
        radius: container.closedRadius
        color: container.closedColor
        antialiasing: true
        clip: true
    }
    MouseArea {
        anchors.fill: parent
        enabled: container.tappable
        visible: enabled
        onClicked: container.open()
    }
}
