import QtQuick
import Qt5Compat.GraphicalEffects

// The soft shadow of a raised rounded surface (cards, menus, raised buttons):
// a glow of the surface's shape, offset downwards, growing with `elevation`.
// Place it behind the surface with the surface's geometry. Drawn by a shader,
// so renderers without shader effects leave it out.
RectangularGlow {
    id: root

    property real elevation: 0
    property real radius: 0
    property color shadowColor: "black"

    visible: elevation > 0
    glowRadius: Math.max(1, elevation * 0.75)
    spread: 0.1
    cornerRadius: radius + glowRadius
    color: Qt.rgba(shadowColor.r, shadowColor.g, shadowColor.b, Math.min(0.4, 0.12 + elevation * 0.02))
    transform: Translate { y: root.elevation * 0.5 }
}
