import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.NowPlaying
import Sonarell.Ui
import Sonarell.Utils

// The full-screen synchronised lyrics of the mobile layout, under the dark
// theme whatever the theme mode: the animated background of the cover's
// colours beneath the lyrics, which follow the item playing now. Escape,
// the mouse's back button and the close button at the top leave it (a
// Linux desktop has no system back).
Item {
    id: root
    objectName: "mobileNowPlayingLyricsScreen"

    readonly property var theme: NowPlaying.darkTheme ? NowPlaying.darkTheme : Layouts.theme
    readonly property alias background: background
    readonly property alias lyrics: lyrics
    readonly property alias closeButton: closeButton

    function leave() {
        Router.pop()
    }

    Material.theme: theme.dark ? Material.Dark : Material.Light
    focus: true
    Keys.onEscapePressed: (event) => { event.accepted = event.modifiers === Qt.NoModifier && Router.pop() }

    Rectangle {
        anchors.fill: parent
        color: root.theme.scaffoldBackgroundColor
    }
    NowPlayingBackground {
        id: background
        anchors.fill: parent
    }
    NowPlayingLyrics {
        id: lyrics
        anchors.fill: parent
        theme: root.theme
        // The lines pass below the close button.
        clearTop: closeButton.y + closeButton.height + 8
    }

    // The mouse's back button (a window without the application's filter,
    // such as a test's, reaches this).
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.BackButton
        onPressed: root.leave()
    }

    IconButton {
        id: closeButton
        objectName: "closeButton"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.leftMargin: 8 + WindowInsets.left
        anchors.topMargin: 8 + WindowInsets.top
        iconName: "close"
        iconColor: root.theme.iconTheme.color
        tooltip: AdaptiveLayoutsLocalizations.back
        onClicked: root.leave()
    }
}
