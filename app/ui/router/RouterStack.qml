import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Sonarell.Layouts
import Sonarell.Utils

// A StackView that follows one navigator's list of router pages: whatever the
// router changed, the stack ends up holding exactly those pages, bottom first.
// Pages of the same key are the same view; viewFor(page) gives an Item for
// views made once (it hands the item the page), or a Component that is built
// per visit (with page set). A page visited again under the same key (the
// same search repeated) refreshes a kept view and rebuilds a built one.
//
// A page pushed with a source view (a tile) grows out of it: the container
// transition draws the tile and the live page over a scrim, in a box moving
// from the tile's rectangle to the whole stack, and shrinks back into the
// tile (measured again, or where it was last when it has gone) when that
// page is popped. On the way the box's colour goes from the tile's to the
// page's, its corners from the tile's radius to square ones and its shadow
// from the tile's elevation to the page's (OpenContainer gives these; a
// plain source item has square corners, no shadow and the page's colour).
// Any other change ends a running transition at once.
StackView {
    id: stack

    property var pages: []
    // The medium animation length; 0 switches at once.
    property int duration: 300
    required property var viewFor

    // The keys of the pages on the stack, index for index.
    property var keys: []
    // The page shown on top.
    property var topPage: null
    property bool sharedAxis: false

    readonly property real distance: 30

    // The container transition: the page growing or shrinking, its tile,
    // the tile's rectangle, the animation value (0 tile, 1 page) and how
    // the run goes.
    property Item containerPage: null
    property Item containerTile: null
    property rect containerFrom: Qt.rect(0, 0, 0, 0)
    property real containerValue: 0
    property bool containerClosing: false
    property bool containerInterrupted: false
    property color containerClosedColor: "transparent"
    property color containerOpenColor: Layouts.theme.scaffoldBackgroundColor
    property real containerClosedRadius: 0
    property real containerClosedElevation: 0
    property real containerOpenElevation: 0
    // The stack's own transitions only wait while the container one runs.
    property bool containerMode: false
    // page key -> {rect, look} of the tile each open page grew out of.
    property var containerOrigins: ({})
    readonly property bool containerRunning: containerAnimation.running
    // Mirrored timings on a normal close.
    readonly property bool containerMirrored: containerClosing && !containerInterrupted
    readonly property real containerCurved: ContainerTransition.curve(containerValue, containerMirrored)
    readonly property rect containerRect: ContainerTransition.rectAt(containerFrom, Qt.rect(0, 0, width, height),
                                                                      containerCurved)
    // The box's corner radius (the page's corners are square) and its
    // elevation, along the same curve as its rectangle.
    readonly property real containerRadius: containerClosedRadius * (1 - containerCurved)
    readonly property real containerElevation: containerClosedElevation
        + (containerOpenElevation - containerClosedElevation) * containerCurved

    // The colours, corner radius and elevations a tile hands to the box,
    // copied: they outlive the tile when it goes before its page closes.
    function lookOf(tile) {
        const number = value => typeof value === "number" && isFinite(value) ? Math.max(0, value) : 0
        const copy = (value, fallback) => {
            const c = value !== undefined && value !== null ? value : fallback
            return Qt.rgba(c.r, c.g, c.b, c.a)
        }
        const closedElevation = number(tile.closedElevation)
        return {
            closedColor: copy(tile.surfaceColor, Qt.rgba(0, 0, 0, 0)),
            openColor: copy(tile.openColor, Layouts.theme.scaffoldBackgroundColor),
            radius: number(tile.closedRadius),
            closedElevation: closedElevation,
            openElevation: tile.openElevation !== undefined ? number(tile.openElevation) : closedElevation
        }
    }
    function useLook(look) {
        containerClosedColor = look.closedColor
        containerOpenColor = look.openColor
        containerClosedRadius = look.radius
        containerClosedElevation = look.closedElevation
        containerOpenElevation = look.openElevation
    }

    function tileRect(tile) {
        if (!tile || !tile.visible || typeof tile.mapToItem !== "function")
            return null
        const r = tile.mapToItem(stack, 0, 0, tile.width, tile.height)
        return ContainerTransition.usable(r) ? r : null
    }

    function stopContainer() {
        containerAnimation.stop()
        if (containerPage && containerClosing)
            containerPage.opacity = 0
        containerPage = null
        containerTile = null
        containerMode = false
        containerClosing = false
        containerInterrupted = false
    }

    function openContainer(page, view) {
        const tile = page.source
        const from = tileRect(tile)
        if (!from)
            return null
        stopContainer()
        containerMode = true
        containerTile = tile
        containerFrom = from
        const look = lookOf(tile)
        useLook(look)
        containerOrigins[page.key] = { rect: from, look: look }
        containerValue = 0
        const item = view instanceof Item ? stack.push(view, {}, StackView.Transition)
                                          : stack.push(view, { page: page }, StackView.Transition)
        containerPage = item
        containerAnimation.from = 0
        containerAnimation.to = 1
        containerAnimation.duration = stack.duration
        containerAnimation.start()
        return item
    }

    // The top page goes back into its tile; false when it did not come out
    // of one (or the stack switches at once). A tile that has gone since
    // (its list was rebuilt) leaves its last rectangle to shrink into.
    function closeContainer(page, target) {
        if (duration <= 0 || !page)
            return false
        const origin = containerOrigins[page.key]
        const interrupted = containerRunning && !containerClosing && containerPage === currentItem
        if (!origin && !interrupted)
            return false
        const from = tileRect(page.source)
        const value = interrupted ? containerValue : 1
        const item = currentItem
        containerAnimation.stop()
        containerMode = true
        containerTile = page.source
        containerFrom = from ? from : origin ? origin.rect : containerFrom
        if (origin)
            useLook(origin.look)
        delete containerOrigins[page.key]
        containerPage = item
        containerClosing = true
        containerInterrupted = interrupted
        containerValue = value
        stack.pop(target, StackView.Transition)
        containerAnimation.from = value
        containerAnimation.to = 0
        containerAnimation.duration = Math.max(1, stack.duration * value)
        containerAnimation.start()
        return true
    }

    NumberAnimation {
        id: containerAnimation
        target: stack
        property: "containerValue"
        onFinished: stack.stopContainer()
    }

    // The scrim, the surface blending from the tile's colour to the page's,
    // the tile's picture and the page's, both scaled to the box's width.
    Item {
        id: containerOverlay
        objectName: "containerOverlay"
        parent: stack
        anchors.fill: parent
        z: 1000
        visible: stack.containerPage !== null

        Rectangle {
            objectName: "containerScrim"
            anchors.fill: parent
            color: Qt.rgba(0, 0, 0, ContainerTransition.scrim(stack.containerValue, stack.containerMirrored))
        }
        Item {
            id: containerBox
            objectName: "containerBox"
            x: stack.containerRect.x
            y: stack.containerRect.y
            width: stack.containerRect.width
            height: stack.containerRect.height
            readonly property real radius: stack.containerRadius
            readonly property real elevation: stack.containerElevation
            // Rounded corners need the box drawn through a mask; square ones
            // a plain clip.
            readonly property bool rounded: radius >= 0.5

            ElevationGlow {
                objectName: "containerShadow"
                anchors.fill: parent
                elevation: containerBox.elevation
                radius: containerBox.radius
                shadowColor: Layouts.theme.shadowColor.a > 0 ? Layouts.theme.shadowColor : "black"
            }
            Item {
                id: containerSurface
                objectName: "containerSurface"
                anchors.fill: parent
                clip: true
                layer.enabled: containerBox.rounded
                layer.effect: OpacityMask {
                    maskSource: containerMask
                }
                Rectangle {
                    anchors.fill: parent
                    color: Qt.tint(stack.containerClosedColor,
                                   Qt.rgba(stack.containerOpenColor.r, stack.containerOpenColor.g,
                                           stack.containerOpenColor.b,
                                           ContainerTransition.sequence(stack.containerValue, stack.containerMirrored)))
                }
                ShaderEffectSource {
                    objectName: "containerClosedView"
                    sourceItem: stack.containerPage !== null ? stack.containerTile : null
                    hideSource: sourceItem !== null
                    visible: sourceItem !== null
                    width: stack.containerFrom.width > 0 ? parent.width : 0
                    height: stack.containerFrom.width > 0 ? stack.containerFrom.height * parent.width / stack.containerFrom.width : 0
                }
                ShaderEffectSource {
                    objectName: "containerOpenView"
                    sourceItem: stack.containerPage
                    hideSource: sourceItem !== null
                    width: parent.width
                    height: stack.width > 0 ? stack.height * parent.width / stack.width : 0
                    opacity: ContainerTransition.openOpacity(stack.containerValue, stack.containerMirrored)
                }
            }
            Rectangle {
                id: containerMask
                anchors.fill: parent
                radius: containerBox.radius
                antialiasing: true
                visible: false
            }
        }
    }

    onPagesChanged: sync()
    Component.onCompleted: sync()

    function entryFor(page) {
        const view = viewFor(page)
        if (view instanceof Item)
            return view
        return { item: view, properties: { page: page } }
    }

    function push1(page, operation) {
        const view = viewFor(page)
        if (operation === StackView.Transition && page.source) {
            const item = openContainer(page, view)
            if (item)
                return item
        }
        if (view instanceof Item)
            return stack.push(view, {}, operation)
        return stack.push(view, { page: page }, operation)
    }

    function sync() {
        const target = pages ? pages.filter(p => p !== null) : []
        let common = 0
        while (common < keys.length && common < target.length && keys[common] === target[common].key)
            ++common
        const top = target.length ? target[target.length - 1] : null
        if (common === keys.length && common === target.length) {
            if (top !== null && top !== topPage && depth > 0) {
                // The same location again: the view shows this visit.
                topPage = top
                const view = viewFor(top)
                if (!(view instanceof Item))
                    stack.replace(view, { page: top }, StackView.Immediate)
            }
            return
        }
        const leaving = topPage
        topPage = top
        sharedAxis = top ? top.sharedAxis : false
        const operation = duration > 0 ? StackView.Transition : StackView.Immediate
        const newKeys = target.map(p => p.key)
        const closing = common === target.length && common > 0 && common === keys.length - 1
        if (!closing)
            stopContainer()

        if (common === keys.length && target.length === keys.length + 1 && depth > 0) {
            push1(target[common], operation)
        } else if (closing && closeContainer(leaving, stack.get(common - 1, StackView.ForceLoad))) {
            // The page went back into its tile.
        } else if (common === target.length && common > 0) {
            stopContainer()
            stack.pop(stack.get(common - 1, StackView.ForceLoad), operation)
        } else if (common === keys.length - 1 && target.length === keys.length && depth > 0) {
            const view = viewFor(top)
            if (view instanceof Item)
                stack.replace(view, {}, operation)
            else
                stack.replace(view, { page: top }, operation)
        } else {
            stack.clear(StackView.Immediate)
            for (let i = 0; i < target.length; ++i)
                push1(target[i], StackView.Immediate)
        }
        keys = newKeys
        for (const key in containerOrigins) {
            if (newKeys.indexOf(key) < 0)
                delete containerOrigins[key]
        }
    }

    // Vertical shared axis for tabs and the now-playing page, the zoom of the
    // desktop page route for the others.
    // While the container transition runs, the stack's own transitions keep
    // both pages as they are for as long as it lasts.
    Transition {
        id: containerHold
        PropertyAction { property: "opacity"; value: 1 }
        PropertyAction { property: "scale"; value: 1 }
        PropertyAction { property: "y"; value: 0 }
        PauseAnimation { duration: stack.duration }
    }

    pushEnter: containerMode ? containerHold : zoomEnter
    pushExit: containerMode ? containerHold : fadeExit
    popEnter: containerMode ? containerHold : fadeEnter
    popExit: containerMode ? containerHold : zoomExit

    property Transition zoomEnter: Transition {
        ParallelAnimation {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: stack.duration; easing.type: Easing.OutCubic }
            NumberAnimation { property: stack.sharedAxis ? "y" : "scale"; from: stack.sharedAxis ? stack.distance : 0.85; to: stack.sharedAxis ? 0 : 1; duration: stack.duration; easing.type: Easing.OutCubic }
        }
    }
    property Transition fadeExit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: stack.duration; easing.type: Easing.InCubic }
    }
    property Transition fadeEnter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: stack.duration; easing.type: Easing.OutCubic }
    }
    property Transition zoomExit: Transition {
        ParallelAnimation {
            NumberAnimation { property: "opacity"; from: 1; to: 0; duration: stack.duration; easing.type: Easing.InCubic }
            NumberAnimation { property: stack.sharedAxis ? "y" : "scale"; from: stack.sharedAxis ? 0 : 1; to: stack.sharedAxis ? stack.distance : 0.85; duration: stack.duration; easing.type: Easing.InCubic }
        }
    }
    replaceEnter: zoomEnter
    replaceExit: fadeExit
}
