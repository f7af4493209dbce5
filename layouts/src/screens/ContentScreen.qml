import QtQuick
import QtQuick.Controls
import Sonarell.Layouts

// The plain adaptive page: an app bar with a title, an optional back control
// and action icons, over one body that brings its own scrolling.
//
// On the desktop the app bar floats above the body and takes a tint while the
// body is scrolled; the body's vertical Flickable (`flickable`, the body
// itself when it is one) tells the page its offset. On mobile the bar is the
// standard app bar and the body keeps clear of the bottom system inset.
//
// Actions are Action objects in their order: icon.name is the Material icon,
// text the tooltip (none when empty), triggered() the callback.
Item {
    id: root

    property string caption
    property string title
    property Item content: null
    // The body's scrolling view; the body itself when it is a Flickable.
    property Flickable flickable: content instanceof Flickable ? content : null
    property bool back: false
    property list<Action> actions

    readonly property var theme: Layouts.theme
    // LayoutEnums.LayoutVariant: desktop 0, tablet 1, mobile 2, none -1. Only
    // desktop and mobile are built: any other is a programming error,
    // reported once, and shows the desktop layout.
    readonly property bool mobile: theme.layoutVariant === 2
    // The body is scrolled away from its top (vertical scrolling only).
    readonly property bool scrolled: flickable !== null
        && flickable.flickableDirection !== Flickable.HorizontalFlick
        && flickable.contentY - flickable.originY > 0

    implicitWidth: 640
    implicitHeight: 480

    function placeContent() {
        if (!content)
            return
        content.parent = body
        content.anchors.fill = body
    }
    onContentChanged: placeContent()
    Component.onCompleted: {
        placeContent()
        if (theme.layoutVariant !== 0 && !mobile)
            Layouts.reportUnbuiltVariant("ContentScreen", theme.layoutVariant)
    }

    Rectangle {
        anchors.fill: parent
        color: root.theme.scaffoldBackgroundColor
    }

    Item {
        id: body
        objectName: "body"
        anchors.fill: parent
        anchors.topMargin: root.mobile ? mobileBar.barHeight : 64 + Layouts.captionHeight
        anchors.bottomMargin: root.mobile ? WindowInsets.bottom : 0
    }

    DesktopAppBar {
        id: desktopBar
        objectName: "desktopAppBar"
        visible: !root.mobile
        anchors.left: parent.left
        anchors.right: parent.right
        height: implicitHeight
        caption: root.caption
        title: root.title
        back: root.back
        color: root.scrolled
            ? Layouts.lerpColor(root.theme.appBar.backgroundColor, root.theme.appBar.surfaceTintColor, 0.08)
            : undefined
        actions: [
            Row {
                Repeater {
                    model: root.actions
                    delegate: IconButton {
                        required property var modelData
                        iconName: modelData.icon.name
                        iconSize: 20
                        splashRadius: 18
                        iconColor: root.theme.appBar.actionsIconColor
                        tooltip: modelData.text
                        enabled: modelData.enabled
                        onClicked: modelData.trigger()
                    }
                }
            }
        ]
    }

    MobileAppBar {
        id: mobileBar
        objectName: "mobileAppBar"
        visible: root.mobile
        anchors.left: parent.left
        anchors.right: parent.right
        height: implicitHeight
        title: root.title
        back: root.back
        actions: root.actions
    }
}
