import QtQuick
import Sonarell.Layouts

// A weighted carousel (CarouselView) that follows an index given from
// outside: it starts with `index` in the lead, and a change of `index` by at
// most 5 glides to the new item over the theme's medium duration (ease in
// and out); a longer jump, or a zero duration, moves there at once. The
// view never reports which item leads: the index belongs to the caller. A
// tap on an item emits tapped(index).
CarouselView {
    id: root

    property int index: 0
    readonly property int medium: Layouts.theme.hasAnimationDuration ? Layouts.theme.animationDuration.medium : 0
    // The index the view was last moved to.
    property int shownIndex: index

    initialItem: index
    flexWeights: [1, 7, 1]
    shrinkExtent: 0
    paddingLeft: 4
    paddingRight: 4

    onIndexChanged: {
        const distance = Math.abs(index - shownIndex)
        shownIndex = index
        if (distance <= 5 && medium > 0)
            animateToItem(index, medium)
        else
            jumpToItem(index)
    }
}
