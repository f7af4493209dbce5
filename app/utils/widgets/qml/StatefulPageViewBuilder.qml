import QtQuick
import Sonarell.Layouts

// Pages that follow an index given from outside. A change of `index` by at
// most 5 slides to the new page over the theme's medium duration (ease in and
// out); a longer jump, or a zero duration, shows it at once. The view never
// reports which page is shown: the index belongs to the caller.
ListView {
    id: root

    property int index: 0
    property int itemCount: 0
    // Builds a page; it gets `index` (and `modelData`).
    property Component itemBuilder: null

    readonly property int medium: Layouts.theme.hasAnimationDuration ? Layouts.theme.animationDuration.medium : 0
    readonly property bool animating: slide.running
    property int shownIndex: index

    orientation: ListView.Horizontal
    interactive: false
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    snapMode: ListView.SnapOneItem
    highlightRangeMode: ListView.NoHighlightRange
    // No highlight. Left to follow the current item, the view runs its
    // highlight's motion (400 px a second) after each placement, and the
    // window draws every frame of it though nothing shows: seconds over a
    // few wide pages.
    highlightFollowsCurrentItem: false
    reuseItems: false
    cacheBuffer: 0
    model: itemCount
    // A page is never narrower than one pixel: while the view has no width
    // yet (a page being pushed is sized after it is made), pages of no width
    // would all fit in it and every one of them would be built.
    delegate: Loader {
        required property int index
        width: Math.max(1, root.width)
        height: root.height
        // A page kept beside the view but out of it is hidden: it is not
        // drawn and what moves in it stands still.
        visible: x + width > root.contentX && x < root.contentX + root.width
        sourceComponent: root.itemBuilder
    }

    NumberAnimation {
        id: slide
        target: root
        property: "contentX"
        easing.type: Easing.InOutQuad
    }

    function show(target) {
        const clampedTarget = Math.max(0, Math.min(itemCount - 1, target))
        const distance = Math.abs(clampedTarget - shownIndex)
        shownIndex = clampedTarget
        slide.stop()
        const x = originX + clampedTarget * width
        if (distance <= 5 && medium > 0 && width > 0) {
            slide.from = contentX
            slide.to = x
            slide.duration = medium
            slide.start()
        } else {
            positionViewAtIndex(clampedTarget, ListView.Beginning)
        }
    }

    onIndexChanged: show(index)
    // A new length rebuilds the pages and the view starts over at the first
    // one: put the page of the index back at once.
    onCountChanged: {
        slide.stop()
        shownIndex = Math.max(0, Math.min(count - 1, index))
        positionViewAtIndex(shownIndex, ListView.Beginning)
    }
    onWidthChanged: if (!slide.running) positionViewAtIndex(shownIndex, ListView.Beginning)
    Component.onCompleted: positionViewAtIndex(index, ListView.Beginning)
}
