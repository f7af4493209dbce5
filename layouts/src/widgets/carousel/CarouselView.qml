import QtQuick
import Qt5Compat.GraphicalEffects
import Sonarell.Layouts

// A horizontal strip of items that share the viewport by integer weights
// (WeightedCarouselLayout): with [1, 7, 1] the lead item fills seven ninths,
// its neighbours one ninth each, and scrolling moves one item at a time into
// the lead. A drag or fling snaps to an item and never moves more than one
// item; jumpToItem() and animateToItem() move to an item given by index
// (clamped to the items). Each item is a surface of the theme's surface
// colour with rounded corners (radius 28) inside `padding`, holding what
// `itemBuilder` makes (it reads `index`), under an overlay that answers
// hover and press; a tap emits tapped(index).
//
// The views come from a fixed pool of weights + 2: item i always takes slot
// i modulo the pool, so scrolling re-uses views and never makes new ones.
// While the view has no width nothing is laid out, and the item in the lead
// is kept until it has one again; a resize keeps the (possibly fractional)
// item in the lead.
Item {
    id: root

    property int itemCount: 0
    property var flexWeights: [1, 7, 1]
    property real shrinkExtent: 0
    property real paddingLeft: 0
    property real paddingRight: 0
    property real paddingTop: 0
    property real paddingBottom: 0
    // Builds an item's content; it reads `index`.
    property Component itemBuilder: null
    // The item in the lead at the first layout.
    property int initialItem: 0
    property var theme: Layouts.theme
    // The time a drag or fling takes to settle on its item.
    property int settleDuration: 250

    readonly property alias flickable: flick
    readonly property alias layout: layout
    readonly property int poolSize: (flexWeights ? flexWeights.length : 0) + 2
    // How many item views were ever made.
    property int createdViews: 0
    readonly property bool moving: flick.moving || settle.running || glide.running
    // The item in the lead now (fractional while moving).
    readonly property real currentItem: (layout.items, layout.itemAt(flick.contentX))

    signal tapped(int index)

    // The item in the lead at the latest width.
    property real _leadItem: initialItem
    property real _lastWidth: 0

    function jumpToItem(item) {
        if (itemCount <= 0)
            return
        settle.stop()
        glide.stop()
        if (layout.itemStep > 0)
            flick.contentX = layout.targetOf(item)
        else
            _leadItem = Math.max(0, Math.min(itemCount - 1, item))
    }

    function animateToItem(item, duration) {
        if (itemCount <= 0)
            return
        if (layout.itemStep <= 0 || !(duration > 0)) {
            jumpToItem(item)
            return
        }
        settle.stop()
        glide.stop()
        glide.from = flick.contentX
        glide.to = layout.targetOf(item)
        glide.duration = duration
        glide.start()
    }

    // Settles a drag or fling that ends with this velocity (pixels per second,
    // positive forwards) on its item.
    function settleWith(velocity) {
        const target = layout.snap(flick.contentX, velocity)
        if (target === flick.contentX)
            return
        settle.stop()
        settle.from = flick.contentX
        settle.to = target
        settle.duration = root.settleDuration
        settle.start()
    }

    WeightedCarouselLayout {
        id: layout
        weights: root.flexWeights
        count: root.itemCount
        viewportExtent: flick.width
        scrollOffset: flick.contentX
        shrinkExtent: root.shrinkExtent
    }

    Component.onCompleted: {
        _lastWidth = flick.width
        if (flick.width > 0 && itemCount > 0)
            flick.contentX = layout.targetOf(initialItem)
    }

    DefaultFlickable {
        id: flick
        objectName: "carouselFlickable"
        // Positions set from code may pass the ends; drags and flings stop there.
        boundsMovement: Flickable.FollowBoundsBehavior
        anchors.fill: parent
        contentWidth: layout.maxScrollExtent + width
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        // The item in the lead follows every move made at the present
        // width; a new width puts that item back in the lead (it is kept
        // while the width is 0). The Flickable settles its bounds before it
        // reports the new width, so the position it reports then is not used.
        onContentXChanged: {
            if (width > 0 && width === root._lastWidth)
                root._leadItem = layout.itemAt(contentX)
        }
        onWidthChanged: {
            root._lastWidth = width
            settle.stop()
            glide.stop()
            const item = root._leadItem
            // (Taken up later: by then a closing page may have taken the
            // view away.)
            if (width > 0)
                Qt.callLater(() => {
                    if (root && flick && root._lastWidth === flick.width)
                        flick.contentX = layout.pixelsFor(item, flick.width)
                })
        }

        onFlickStarted: {
            const velocity = horizontalVelocity
            root.settleWith(velocity)
            cancelFlick()
        }
        onMovementEnded: if (!settle.running && !glide.running) root.settleWith(0)

        Repeater {
            model: root.poolSize

            delegate: Item {
                id: slot

                required property int index
                readonly property var placement: (layout.items, layout.placementForSlot(slot.index, root.poolSize))
                readonly property int itemIndex: placement ? placement.index : -1
                readonly property real surfaceWidth: placement
                    ? Math.max(0, placement.extent - root.paddingLeft - root.paddingRight) : 0

                objectName: "carouselSlot" + index
                visible: placement !== null && placement !== undefined
                x: placement ? flick.contentX + placement.offset : 0
                width: placement ? placement.extent : 0
                height: flick.height

                Item {
                    id: surface
                    x: root.paddingLeft
                    y: root.paddingTop
                    width: slot.surfaceWidth
                    height: Math.max(0, slot.height - root.paddingTop - root.paddingBottom)

                    Rectangle {
                        anchors.fill: parent
                        radius: 28
                        color: root.theme.colorScheme.surface
                    }

                    Item {
                        id: content
                        anchors.fill: parent
                        // Rounded by a mask where shader effects draw; the
                        // software renderer clips to the rectangle.
                        readonly property bool masked: GraphicsInfo.api !== GraphicsInfo.Software
                                                       && GraphicsInfo.api !== GraphicsInfo.Unknown
                        clip: !masked
                        layer.enabled: masked && width > 0 && height > 0
                        layer.effect: OpacityMask {
                            maskSource: Rectangle {
                                width: content.width
                                height: content.height
                                radius: 28
                            }
                        }

                        Loader {
                            objectName: "carouselItem"
                            // The index the built content reads.
                            property int index: slot.itemIndex
                            anchors.fill: parent
                            active: root.itemBuilder !== null
                            sourceComponent: root.itemBuilder
                            onLoaded: root.createdViews += 1
                        }
                    }

                    Rectangle {
                        objectName: "carouselOverlay"
                        anchors.fill: parent
                        radius: 28
                        color: root.theme.colorScheme.onSurface
                        opacity: tap.pressed ? 0.1 : hover.hovered ? 0.08 : 0
                    }

                    HoverHandler {
                        id: hover
                    }
                    TapHandler {
                        id: tap
                        onTapped: if (slot.itemIndex >= 0) root.tapped(slot.itemIndex)
                    }
                }
            }
        }
    }

    NumberAnimation {
        id: settle
        target: flick
        property: "contentX"
        easing.type: Easing.OutCubic
    }
    NumberAnimation {
        id: glide
        target: flick
        property: "contentX"
        easing.type: Easing.InOutQuad
    }
}
