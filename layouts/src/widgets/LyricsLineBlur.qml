import QtQuick

// A Gaussian blur of an item (a line of the lyrics view) with the same
// deviation across and down: the item drawn into a picture with room for
// the blur around it, blurred across into a second picture, then down into
// a third, which is what the screen shows. Both passes run one shader compiled with the
// program; the deviation is a value it reads, so that a changing deviation
// (the lines' emphasis cross-fades) compiles nothing and makes nothing new.
// Place it at the item's position less `padding`. The pictures take the
// size of the box sourceWidth x sourceHeight (the item's size unless set)
// and the padding around it: a box that stays the same while the item
// changes size keeps the pictures, which are otherwise made anew.
Item {
    id: root

    required property Item source
    // The deviation in pixels.
    property real sigma: 0
    // The room around the item the blur spreads into.
    property real padding: 0
    property real sourceWidth: source.width
    property real sourceHeight: source.height

    width: Math.ceil(sourceWidth + 2 * padding)
    height: Math.ceil(sourceHeight + 2 * padding)

    readonly property alias picture: picture
    readonly property alias across: across
    readonly property alias down: down

    ShaderEffectSource {
        id: picture
        anchors.fill: parent
        visible: false
        sourceItem: root.source
        sourceRect: Qt.rect(-root.padding, -root.padding, root.width, root.height)
    }

    ShaderEffect {
        id: across
        anchors.fill: parent
        visible: false
        layer.enabled: true
        layer.smooth: true
        blending: false
        property var source: picture
        property vector2d texel: Qt.vector2d(1 / Math.max(1, width), 0)
        property real sigma: root.sigma
        fragmentShader: "qrc:/sonarell/layouts/shaders/lyrics_blur.frag.qsb"
    }

    // Kept as a picture too: a frame that changes nothing here (the
    // background moving behind) draws the picture, not the blur again.
    ShaderEffect {
        id: down
        anchors.fill: parent
        layer.enabled: true
        blending: false
        property var source: across
        property vector2d texel: Qt.vector2d(0, 1 / Math.max(1, height))
        property real sigma: root.sigma
        fragmentShader: across.fragmentShader
    }
}
