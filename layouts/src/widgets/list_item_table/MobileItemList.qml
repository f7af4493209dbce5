import QtQuick
import Sonarell.Layouts

// The mobile form of ListItemTable (being built).
Item {
    required property Item table
}
