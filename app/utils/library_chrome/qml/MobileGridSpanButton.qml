import QtQuick
import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.Utils

// The mobile search bar's button that sets how many columns the grid of the
// albums, artists or genres tab has: "#" (as many as the width gives) or 1
// to 4. On the other tabs it takes no room. The choice is stored, and the
// grids are built again with it.
IconButton {
    id: root
    objectName: "mobileGridSpanButton"

    // The tab's path segment.
    property string tab
    readonly property bool shown: tab === "albums" || tab === "artists" || tab === "genres"
    readonly property string titleKey: tab === "albums" ? "MOBILE_ALBUM_GRID_SIZE"
        : tab === "artists" ? "MOBILE_ARTIST_GRID_SIZE" : "MOBILE_GENRE_GRID_SIZE"
    readonly property var captions: ["#", "1", "2", "3", "4"]

    // Asks for the count; the answer is stored for the tab it was asked on.
    function choose() {
        if (!shown)
            return
        const tab = root.tab
        const current = LibraryChrome.gridSpan(tab)
        Dialogs.selection(Localization[titleKey], captions, current, false, true).then(function (index) {
            if (typeof index === "number" && index >= 0 && index < 5)
                LibraryChrome.chooseGridSpan(tab, index)
        })
    }

    visible: shown
    width: shown ? implicitWidth : 0
    height: shown ? implicitHeight : 0
    iconName: "view_list"
    iconSize: 24
    splashRadius: 20
    iconColor: Rendering.colorOr(Layouts.theme.appBar.actionsIconColor, Layouts.theme.iconTheme.color)
    tooltip: Localization[titleKey]
    onClicked: choose()
}
