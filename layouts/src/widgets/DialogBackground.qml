import QtQuick
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import Sonarell.Layouts

// The surface of a dialog. The style draws it with its shadow as a shader
// effect, and the software renderer, which draws no shader effect, then
// draws nothing of the surface either (the text stood on the page behind):
// there it is the plain surface with a thin edge instead. Its colour is the
// theme's dialog colour (a grey card on the black page of a dark theme), the
// style's when the theme has none.
Rectangle {
    id: surface

    property int elevation: 24
    // The surface of a dialog (not of a menu or a sheet): Material 3 rounds
    // its corners by the theme's dialog radius.
    property bool isDialog: false
    readonly property bool software: GraphicsInfo.api === GraphicsInfo.Software

    radius: rounded ? Layouts.theme.dialog.radius : 2
    readonly property bool rounded: isDialog && Layouts.theme.materialStandard === 3
    // The dialog's button row: drawn on this surface rather than on a
    // square one of its own, so that the rounded corners show under it.
    property Item footer: null
    color: Layouts.theme.dialog.color.a > 0 ? Layouts.theme.dialog.color : Material.dialogColor
    border.width: software ? 1 : 0
    border.color: Material.dividerColor
    layer.enabled: elevation > 0 && !software
    layer.effect: ElevationEffect {
        elevation: surface.elevation
    }

    Binding {
        target: surface.footer ? surface.footer.background : null
        when: surface.rounded
        property: "color"
        value: "transparent"
    }
}
