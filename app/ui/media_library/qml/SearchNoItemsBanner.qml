import QtQuick
import Sonarell.Localization

// What the search screen shows when the query matches nothing.
SearchBanner {
    objectName: "searchNoItemsBanner"
    title: Localization.SEARCH_BANNER_NO_ITEMS_TITLE
    subtitle: Localization.SEARCH_BANNER_NO_ITEMS_SUBTITLE
    picture: "search"
}
