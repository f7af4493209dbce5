import QtQuick
import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.Utils

// The top-bar button that opens any audio file picked by the user in the tag
// editor.
IconButton {
    objectName: "editTagsButton"
    iconName: "label"
    iconSize: 20
    splashRadius: 18
    tooltip: Localization.EDIT_TAGS
    onClicked: LibraryChrome.requestEditTags()
}
