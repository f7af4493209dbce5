import QtQuick
import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.Utils

// The top-bar button that plays a file or network address picked by the user.
IconButton {
    objectName: "playFileOrUrlButton"
    iconName: "file_open"
    iconSize: 20
    splashRadius: 18
    tooltip: Localization.OPEN_FILE_OR_URL
    onClicked: LibraryChrome.requestPlayFileOrUrl(Localization.OPEN_FILE_OR_URL)
}
