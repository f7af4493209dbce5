import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Sonarell.Layouts

// The desktop item menu: a floating list of entries that opens at a position
// and grows out of its corner, entry after entry. Choosing an entry closes
// it with the entry's value; a click outside dismisses it (value null).
// Entries are data: {value, text, icon (a Material icon name), enabled}.
// Create it with the view it is opened for as parent: it takes that view's
// Material colours.
Popup {
    id: root

    property var entries: []
    // {left, top, right, bottom} in window coordinates (see PopupMenuLayout).
    property var position: ({ left: 0, top: 0, right: 0, bottom: 0 })
    // Without limits the menu is as wide as its entries; otherwise 112 to 280.
    property bool constrained: true
    property var menuColor: undefined
    property var menuElevation: undefined
    // Receives the chosen value, or null when dismissed; called once.
    property var callback: null

    readonly property var theme: Layouts.theme
    readonly property bool m3: theme.materialStandard === 3
    readonly property int duration: theme.hasAnimationDuration ? theme.animationDuration.medium : 300
    readonly property real unit: 1 / (entries.length + 1.5)
    // The route animation, 0 to 1 (runs back to 0 when closing).
    property real progress: 0
    property bool closing: false
    // Opening runs linearly; closing runs through 0 to 2/3.
    readonly property real t: closing ? Math.min(1, progress * 1.5) : progress
    property var chosen: null
    property bool _reported: false

    readonly property real contentWidthWanted: {
        let widest = 0
        for (let i = 0; i < entryColumn.children.length; ++i) {
            const child = entryColumn.children[i]
            if (child.implicitWidth !== undefined)
                widest = Math.max(widest, child.implicitWidth)
        }
        const rounded = Math.ceil(widest / 56) * 56
        return constrained ? Math.min(280, Math.max(112, rounded)) : rounded
    }
    readonly property real entriesHeight: entryColumn.implicitHeight + 16
    // No taller than the window less its margins: longer menus scroll.
    readonly property real windowHeight: parent && parent.Window.window ? parent.Window.window.height : 0
    readonly property real fullHeight: windowHeight > 16 ? Math.min(entriesHeight, windowHeight - 16) : entriesHeight
    readonly property bool scrolls: fullHeight < entriesHeight
    readonly property point corner: {
        const window = parent && parent.Window.window
        const size = Qt.size(window ? window.width : 0, window ? window.height : 0)
        return PopupMenuLayout.fit(position, size, ({}), Qt.size(contentWidthWanted, fullHeight),
                                   Qt.application.layoutDirection === Qt.RightToLeft)
    }
    readonly property point local: parent ? parent.mapFromItem(null, corner.x, corner.y) : Qt.point(0, 0)

    x: local.x
    y: local.y
    width: contentWidthWanted
    height: fullHeight
    padding: 0
    margins: -1
    // Modal without a shade: the wheel and presses do not reach the view
    // under the menu, so its rows cannot move while it is open; a press
    // outside closes it.
    modal: true
    dim: false
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    function choose(value) {
        chosen = value
        close()
    }

    function report() {
        if (_reported)
            return
        _reported = true
        if (typeof callback === "function")
            callback(chosen)
    }

    enter: Transition {
        NumberAnimation { property: "progress"; from: 0; to: 1; duration: root.duration; easing.type: Easing.Linear }
    }
    exit: Transition {
        SequentialAnimation {
            PropertyAction { property: "closing"; value: true }
            NumberAnimation { property: "progress"; from: 1; to: 0; duration: root.duration; easing.type: Easing.Linear }
        }
    }
    onOpened: progress = 1
    onClosed: report()

    background: Item {
        // The surface grows from its corner: width over the first unit of
        // the animation, height over n units; it fades in over the first third.
        opacity: Math.min(1, root.t * 3)
        // The soft edge of the raised surface on every side.
        Rectangle {
            x: surface.x - 1
            y: surface.y - 1
            width: surface.width + 2
            height: surface.height + 2
            radius: surface.radius + 1
            color: Layouts.withOpacity(root.theme.shadowColor, 0.14)
        }
        Rectangle {
            id: surface
            objectName: "menuSurface"
            width: parent.width * Math.min(1, root.t / root.unit)
            height: parent.height * Math.min(1, root.t / (root.entries.length * root.unit))
            anchors.right: Qt.application.layoutDirection === Qt.RightToLeft ? undefined : parent.right
            radius: 4
            color: root.menuColor !== undefined ? root.menuColor
                 : root.theme.popupMenu.color.a > 0 ? root.theme.popupMenu.color
                 : root.m3 ? root.theme.colorScheme.surface : root.theme.cardColor
        }
        ElevationShadow {
            anchors.top: surface.bottom
            width: surface.width
            x: surface.x
            elevation: root.menuElevation !== undefined ? root.menuElevation : root.m3 ? 3 : 8
            shadowColor: root.theme.shadowColor
        }
    }

    contentItem: DefaultFlickable {
        objectName: "menuEntries"
        // Positions set from code may pass the ends; drags and flings stop there.
        boundsMovement: Flickable.FollowBoundsBehavior
        clip: true
        contentWidth: width
        contentHeight: root.entriesHeight
        interactive: root.scrolls
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
            policy: root.scrolls ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }
        Column {
            id: entryColumn
            y: 8
            width: parent.width
            Repeater {
                model: root.entries
                delegate: ItemDelegate {
                    id: entry
                    required property var modelData
                    required property int index
                    objectName: "menuEntry" + index
                    readonly property var span: PopupMenuLayout.entryInterval(index, root.entries.length)
                    width: entryColumn.width
                    height: modelData.height || 48
                    enabled: modelData.enabled !== false
                    opacity: Math.max(0, Math.min(1, (root.t - span.start) / (span.end - span.start)))
                    implicitWidth: row.implicitWidth + 32
                    leftPadding: 16
                    rightPadding: 16
                    contentItem: Row {
                        id: row
                        spacing: 16
                        Text {
                            visible: !!entry.modelData.icon
                            anchors.verticalCenter: parent.verticalCenter
                            text: entry.modelData.icon || ""
                            font.family: "Material Icons"
                            font.pixelSize: 20
                            color: root.theme.iconTheme.color
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: entry.modelData.text || ""
                            textFormat: Text.PlainText
                            font: root.theme.textTheme.labelLarge.font
                            color: root.m3 ? root.theme.colorScheme.onSurface : root.theme.textTheme.bodyLarge.color
                        }
                    }
                    onClicked: root.choose(modelData.value)
                }
            }
        }
    }
}
