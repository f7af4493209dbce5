import QtQuick
import QtQuick.Controls
import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.Settings
import Sonarell.State
import Sonarell.Utils

// The look of the application: theme mode, Material standard, animation
// speed (or none) and, under Material 3, the desktop's colour scheme. Rows
// read the theme state; each change goes through DisplaySettings, which
// stores it and then applies it. The speed slider shows its value live while
// dragged and stores it once, on release.
SettingsSection {
    id: section
    objectName: "displaySection"

    title: Localization.SETTINGS_SECTION_DISPLAY_TITLE
    subtitle: Localization.SETTINGS_SECTION_DISPLAY_SUBTITLE

    readonly property int themeMode: ThemeNotifier.themeMode
    readonly property int standard: ThemeNotifier.materialStandard === 3 ? 3 : 2
    readonly property int medium: ThemeNotifier.animationDuration.medium
    readonly property bool systemColors: ThemeNotifier.systemColorScheme
    // The slider's value while it is dragged; -1 when not dragged.
    property int dragged: -1

    component Badge: Rectangle {
        property string icon
        property string letters
        width: 40
        height: 40
        radius: 20
        color: Layouts.theme.colorScheme.primaryContainer.a > 0 ? Layouts.theme.colorScheme.primaryContainer
                                                                : Layouts.withOpacity(Layouts.theme.colorScheme.primary, 0.12)
        Text {
            anchors.centerIn: parent
            text: parent.icon.length > 0 ? parent.icon : parent.letters
            font.family: parent.icon.length > 0 ? "Material Icons" : Layouts.theme.textTheme.titleMedium.font.family
            font.pixelSize: parent.icon.length > 0 ? 24 : 16
            font.weight: Font.Medium
            textFormat: Text.PlainText
            color: Layouts.theme.colorScheme.onPrimaryContainer.a > 0 ? Layouts.theme.colorScheme.onPrimaryContainer
                                                                      : Layouts.theme.colorScheme.primary
        }
    }

    ListItem {
        objectName: "themeRow"
        width: section.rowWidth
        title: Localization.THEME
        subtitle: section.themeMode === 0 ? Localization.THEME_MODE_SYSTEM
                : section.themeMode === 2 ? Localization.THEME_MODE_DARK : Localization.THEME_MODE_LIGHT
        leading: Component {
            Badge {
                icon: section.themeMode === 0 ? "brightness_auto" : section.themeMode === 2 ? "dark_mode" : "light_mode"
            }
        }
        onClicked: DisplaySettings.themeModeChoice()
    }

    ListItem {
        objectName: "materialRow"
        width: section.rowWidth
        title: Localization.MATERIAL_DESIGN
        subtitle: String(section.standard)
        leading: Component {
            Badge { letters: "I".repeat(section.standard) }
        }
        onClicked: DisplaySettings.materialStandardChoice()
    }

    Item { width: 1; height: 8 }
    Text {
        objectName: "speedText"
        width: section.rowWidth
        leftPadding: 16
        rightPadding: 16
        text: Localization.ANIMATION_SPEED + " " + (section.dragged >= 0 ? section.dragged : section.medium) + "ms"
        textFormat: Text.PlainText
        font: Layouts.theme.textTheme.bodyLarge.font
        color: Layouts.theme.colorScheme.onSurface
    }
    Item { width: 1; height: 8 }

    Item {
        width: section.rowWidth
        height: 64
        ScrollableSlider {
            id: speed
            objectName: "speedSlider"
            // The wheel scrolls the page unless the slider has the focus.
            wheelNeedsFocus: true
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            min: 50
            max: 1000
            interval: 50
            stepSize: 50
            showLabels: true
            interactive: section.medium > 0
            value: Math.max(50, Math.min(1000, section.medium))
            labelFormatter: v => (v === 50 || v === 300 || v === 1000) ? Math.round(v) + "ms" : ""
            onChanged: (v) => {
                if (section.medium <= 0)
                    return
                section.dragged = Math.round(v)
                DisplaySettings.previewAnimationDuration(section.dragged)
            }
            onScrollUp: section.step(50)
            onScrollDown: section.step(-50)
        }
        Connections {
            target: speed.slider
            ignoreUnknownSignals: true
            function onPressedChanged() {
                if (speed.slider.pressed || section.dragged < 0)
                    return
                const value = section.dragged
                section.dragged = -1
                DisplaySettings.storeAnimationDuration(value)
            }
        }
    }

    function step(delta) {
        if (section.medium <= 0)
            return
        const value = Math.max(50, Math.min(1000, section.medium + delta))
        if (value !== section.medium)
            DisplaySettings.storeAnimationDuration(value)
    }

    Item { width: 1; height: 16 }
    ListItem {
        id: animationsRow
        objectName: "animationsRow"
        width: section.rowWidth
        title: Localization.ENABLE_ANIMATION_EFFECTS
        onClicked: DisplaySettings.storeAnimationDuration(section.medium === 0 ? 300 : 0)
        trailing: Component {
            Switch {
                objectName: "animationsSwitch"
                focusPolicy: Qt.NoFocus
                checkable: false
                checked: section.medium > 0
                onClicked: DisplaySettings.storeAnimationDuration(checked ? 0 : 300)
            }
        }
    }
    ListItem {
        objectName: "systemColorsRow"
        width: section.rowWidth
        enabled: section.standard === 3
        title: Localization.USE_SYSTEM_COLOR_SCHEME
        onClicked: DisplaySettings.storeSystemColorScheme(!section.systemColors)
        trailing: Component {
            Switch {
                objectName: "systemColorsSwitch"
                focusPolicy: Qt.NoFocus
                checkable: false
                enabled: section.standard === 3
                checked: section.systemColors
                onClicked: DisplaySettings.storeSystemColorScheme(!section.systemColors)
            }
        }
    }
}
