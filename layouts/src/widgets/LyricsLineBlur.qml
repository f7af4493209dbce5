import QtQuick

// A Gaussian blur of an item (a line of the lyrics view) with the same
// deviation across and down: the item drawn into a picture with room for
// the blur around it, blurred across into a second picture, then down into
// a third, which is what the screen shows. Both passes run one shader
// compiled with the program; the deviation is a value it reads, so that a
// changing deviation (the lines' emphasis cross-fades) compiles nothing and
// makes nothing new.
// Place it at the item's position less `padding`. The pictures take the
// size of the box sourceWidth x sourceHeight (the item's size unless set)
// and the padding around it: a box that stays the same while the item
// changes size keeps the pictures, which are otherwise made anew.
//
// The pictures have 1/reduction of the item's pixels across and down, and
// the last is stretched back over the item: a pass costs a quarter of the
// pixels and half the texels per pixel. Drawing at the smaller size and
// stretching back blurs by itself (a deviation of reduction / 2 pixels), so
// the passes blur by the rest of the deviation.
Item {
    id: root

    required property Item source
    // The deviation in pixels.
    property real sigma: 0
    // The room around the item the blur spreads into.
    property real padding: 0
    property real sourceWidth: source.width
    property real sourceHeight: source.height
    property int reduction: 2

    readonly property size pictureSize: Qt.size(Math.max(1, Math.ceil(width / reduction)),
                                                Math.max(1, Math.ceil(height / reduction)))
    // The deviation left to the passes, in the pictures' pixels.
    readonly property real pictureSigma: Math.sqrt(Math.max(0, sigma * sigma - reduction * reduction / 4)) / reduction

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
        textureSize: root.pictureSize
    }

    ShaderEffect {
        id: across
        anchors.fill: parent
        visible: false
        layer.enabled: true
        layer.smooth: true
        layer.textureSize: root.pictureSize
        blending: false
        property var source: picture
        property vector2d texel: Qt.vector2d(1 / root.pictureSize.width, 0)
        property real sigma: root.pictureSigma
        fragmentShader: "qrc:/sonarell/layouts/shaders/lyrics_blur.frag.qsb"
    }

    // Kept as a picture too: a frame that changes nothing here (the
    // background moving behind) draws the picture, not the blur again.
    ShaderEffect {
        id: down
        anchors.fill: parent
        layer.enabled: true
        layer.smooth: true
        layer.textureSize: root.pictureSize
        blending: false
        property var source: across
        property vector2d texel: Qt.vector2d(0, 1 / root.pictureSize.height)
        property real sigma: root.pictureSigma
        fragmentShader: across.fragmentShader
    }
}
