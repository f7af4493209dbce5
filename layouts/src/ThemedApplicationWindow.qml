import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Sonarell.Layouts

// An application window dressed in the theme in force (Layouts.theme): the
// stock controls follow through the Material attached properties, and the
// page background and text font come from the theme. Modal popups darken
// the page in both themes.
ApplicationWindow {
    id: root

    readonly property var theme: Layouts.theme

    color: theme.scaffoldBackgroundColor
    font: theme.textTheme.bodyMedium.font

    Material.theme: theme.dark ? Material.Dark : Material.Light
    Material.accent: theme.colorScheme.secondary
    Material.primary: theme.colorScheme.primary
    Material.foreground: theme.colorScheme.onSurface
    Material.background: theme.scaffoldBackgroundColor

    readonly property ModalScrims modalScrims: ModalScrims { overlay: root.Overlay.overlay }
}
