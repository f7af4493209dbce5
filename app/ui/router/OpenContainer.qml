import QtQuick
import Sonarell.Layouts
import Sonarell.Ui

// A tile that opens a page growing out of it. The tile's content goes on a
// surface in the closed colour with the closed corner radius, raised by the
// closed elevation; a page pushed with this container as its source (Router,
// RouterStack) grows out of the container's rectangle, blending that colour
// into the open colour, the corners into the page's square ones and the
// closed elevation into the open one, and shrinks back into it when it
// closes. closed() tells that the page has left the stack, with the value it
// closed with (undefined when it was taken off otherwise). A container that
// is gone by then tells nothing.
Item {
    id: container
    objectName: "openContainer"

    default property alias content: surface.data
    property color closedColor: "transparent"
    // The colour the page's surface ends in.
    property color openColor: Layouts.theme.scaffoldBackgroundColor
    // Half the side of a square container makes a circle.
    property real closedRadius: 0
    property real closedElevation: 0
    property real openElevation: closedElevation
    // The colour behind the container: when set, the content's corners
    // outside a rounded surface are painted over in it (no clip or effect
    // per tile).
    property color cornerColor: "transparent"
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
    // The corners: a ring in the colour behind, kept to the container's own
    // rectangle (a ring wider than the gap to the next tile would paint over
    // that tile's edge).
    Item {
        objectName: "openContainerCorners"
        visible: container.cornerColor.a > 0 && container.closedRadius > 0
        anchors.fill: parent
        clip: true
        Rectangle {
            readonly property real band: Math.max(container.closedRadius, 4)
            anchors.fill: parent
            anchors.margins: -band
            radius: container.closedRadius + band
            color: "transparent"
            border.width: band
            border.color: container.cornerColor
            antialiasing: true
        }
    }
    // The raised look: two faint rings around the surface, the lower one a
    // little darker (no effect per tile).
    Rectangle {
        objectName: "openContainerShadow"
        visible: container.closedElevation > 0
        anchors.fill: parent
        anchors.margins: -1
        radius: container.closedRadius + 1
        color: "transparent"
        border.width: 1
        border.color: Layouts.withOpacity(Layouts.theme.shadowColor, 0.10)
        antialiasing: true
    }
    Rectangle {
        visible: container.closedElevation > 0
        anchors.fill: parent
        anchors.margins: -1
        anchors.topMargin: 1
        anchors.bottomMargin: -2
        radius: container.closedRadius + 1
        color: "transparent"
        border.width: 1
        border.color: Layouts.withOpacity(Layouts.theme.shadowColor, Math.min(0.14, 0.06 + container.closedElevation * 0.02))
        antialiasing: true
    }

    MouseArea {
        anchors.fill: parent
        enabled: container.tappable
        visible: enabled
        onClicked: container.open()
    }
}
