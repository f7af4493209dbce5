import QtQuick
import QtTest
import Sonarell.Shapes
import ShapesTest

Rectangle {
    id: root
    width: 4 * 80
    height: 80
    color: "white"

    readonly property color fill: "#3050e0"

    Row {
        spacing: 8
        MorphShape { id: circle; width: 72; height: 72; from: MorphShape.Circle; to: MorphShape.Circle; color: root.fill }
        MorphShape { id: square; width: 72; height: 72; from: MorphShape.Square; to: MorphShape.Square; color: root.fill }
        MorphShape { id: sunny; width: 72; height: 72; from: MorphShape.Sunny; to: MorphShape.Sunny; color: root.fill }
        MorphShape {
            id: middle
            width: 72; height: 72
            from: MorphShape.Square; to: MorphShape.Sunny
            progress: 0.5
            color: root.fill
        }
    }

    TestCase {
        name: "MorphShape"
        when: windowShown

        function isFill(image, x, y) {
            const c = image.pixel(x, y)
            return Math.abs(c.r - root.fill.r) < 0.05 && Math.abs(c.g - root.fill.g) < 0.05
                && Math.abs(c.b - root.fill.b) < 0.05
        }

        // The white background shows through.
        function isEmpty(image, x, y) {
            const c = image.pixel(x, y)
            return c.r > 0.95 && c.g > 0.95 && c.b > 0.95
        }

        // How much of a pixel the shape covers, from its red channel (white
        // background, antialiased edges).
        function coverage(image, x, y) {
            return Math.min(1, Math.max(0, (1 - image.pixel(x, y).r) / (1 - root.fill.r)))
        }

        // The shape's area in pixels.
        function area(image) {
            let sum = 0
            for (let y = 0; y < 72; ++y)
                for (let x = 0; x < 72; ++x)
                    sum += coverage(image, x, y)
            return sum
        }

        // Points near the four corners of a 72 × 72 item.
        readonly property var cornerRegion: [[8, 8], [63, 8], [8, 63], [63, 63]]
        readonly property var farCorners: [[0, 0], [71, 0], [0, 71], [71, 71]]

        function test_presets() {
            const images = { circle: grabImage(circle), square: grabImage(square), sunny: grabImage(sunny),
                             middle: grabImage(middle) }
            for (const name in images) {
                images[name].save(ShotFolder.path + "/morph_shape_" + name + ".png")
                verify(isFill(images[name], 36, 36), name + " fills its centre")
                for (const p of farCorners)
                    verify(isEmpty(images[name], p[0], p[1]), name + " leaves its far corner " + p + " empty")
            }
            for (const p of cornerRegion) {
                verify(isFill(images.square, p[0], p[1]), "the square fills its corner region at " + p)
                verify(isEmpty(images.circle, p[0], p[1]), "the circle leaves its corner region at " + p + " empty")
            }
            // Sunny: a point on an outer tip is filled, one in the notch beside it is not.
            verify(isFill(images.sunny, 70, 36), "the sunny tip at 0°")
            verify(isEmpty(images.sunny, 36 + Math.round(34 * Math.cos(Math.PI / 8)),
                                         36 + Math.round(34 * Math.sin(Math.PI / 8))), "the sunny notch at 22.5°")

            // Circle πr² (r a little under 36: normalising counts the arcs'
            // control points), square with corners of radius 0.3·72; the middle
            // frame lies between the square and the sunny.
            const areas = { circle: area(images.circle), square: area(images.square), sunny: area(images.sunny),
                            middle: area(images.middle) }
            console.log("areas", JSON.stringify(areas))
            fuzzyCompare(areas.circle, Math.PI * 36 * 36, 150)
            fuzzyCompare(areas.square, 72 * 72 - (4 - Math.PI) * 21.6 * 21.6, 150)
            verify(areas.middle < areas.square && areas.middle > areas.sunny, "the middle frame is between its ends")
        }

        function test_endsOfTheMorph() {
            middle.progress = 0
            waitForRendering(middle)
            const atStart = grabImage(middle)
            middle.progress = 1
            waitForRendering(middle)
            const atEnd = grabImage(middle)
            const squareImage = grabImage(square)
            const sunnyImage = grabImage(sunny)
            let startDiffers = 0, endDiffers = 0
            for (let y = 0; y < 72; ++y) {
                for (let x = 0; x < 72; ++x) {
                    if (Math.abs(coverage(atStart, x, y) - coverage(squareImage, x, y)) > 0.3)
                        ++startDiffers
                    if (Math.abs(coverage(atEnd, x, y) - coverage(sunnyImage, x, y)) > 0.3)
                        ++endDiffers
                }
            }
            compare(startDiffers, 0, "progress 0 draws the square")
            compare(endDiffers, 0, "progress 1 draws the sunny")

            // Not clamped: an elastic overshoot is drawn past the end shape.
            middle.progress = 1.2
            compare(middle.progress, 1.2)
            waitForRendering(middle)
            verify(area(grabImage(middle)) < area(sunnyImage), "beyond the sunny, away from the square")
            middle.progress = 0.5
        }

        function test_turnsWithTheItem() {
            square.rotation = 45
            waitForRendering(square)
            const turned = grabImage(square)
            turned.save(ShotFolder.path + "/morph_shape_square_turned.png")
            square.rotation = 0
            // The turned square reaches the middle of each side's edge, not the corners.
            for (const p of cornerRegion)
                verify(isEmpty(turned, p[0], p[1]), "corner region " + p + " is empty once turned")
            verify(isFill(turned, 36, 36))
        }
    }
}
