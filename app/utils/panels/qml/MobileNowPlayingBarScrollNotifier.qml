import QtQuick
import Sonarell.State

// Shows the mobile now-playing bar when the user scrolls the page towards
// its start and hides it when they scroll on, through the mobile now-playing
// notifier. Only the user's own vertical scrolling counts (a drag or the
// fling it starts); programmatic moves and horizontal scrolling do nothing.
QtObject {
    id: notifier

    // The page's scrolling view.
    property Flickable flickable: null
    property bool enabled: true
    property real _last: 0

    onFlickableChanged: _last = flickable ? flickable.contentY : 0

    property Connections _follow: Connections {
        target: notifier.flickable
        function onContentYChanged() {
            const flickable = notifier.flickable
            const y = flickable.contentY
            const delta = y - notifier._last
            notifier._last = y
            if (!notifier.enabled || !(flickable.dragging || flickable.flicking) || delta === 0)
                return
            if (delta < 0)
                NowPlayingMobileNotifier.showNowPlayingBar()
            else
                NowPlayingMobileNotifier.hideNowPlayingBar()
        }
    }
}
