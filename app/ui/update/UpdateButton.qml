import QtQuick

import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.Ui
import Sonarell.Utils

// The library bar's update button: shown while a newer release is known;
// a press checks again and shows the update dialog whatever was declined.
// Its first showing starts the run's automatic check.
IconButton {
    id: root
    objectName: "updateButton"

    visible: UpdateNotifier.updateAvailable
    width: visible ? implicitWidth : 0
    iconName: "download"
    iconSize: 20
    splashRadius: 18
    iconColor: Rendering.colorOr(Layouts.theme.appBar.actionsIconColor, Layouts.theme.iconTheme.color)
    tooltip: Localization.UPDATE_AVAILABLE
    onClicked: UpdateNotifier.requestCheck()

    Component.onCompleted: UpdateNotifier.startAutomaticCheck()
}
