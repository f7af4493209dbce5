import QtQuick
import QtTest
import Sonarell.Layouts
import Sonarell.Utils
import UtilsTest

Item {
    id: root
    width: 400
    height: 300

    SubHeader {
        id: header
        width: 300
        text: "<i>Now playing</i>"
    }

    SliverSpacer {
        id: spacer
    }

    Component { id: fieldComponent; DefaultTextFormField { placeholderText: "Search" } }

    TestCase {
        name: "SmallControls"
        when: windowShown

        function cleanup() {
            TestHost.useTheme(0, 2)
        }

        // The contrast ratio of a text colour drawn on an opaque surface.
        function contrast(fg, bg) {
            const lin = c => c <= 0.03928 ? c / 12.92 : Math.pow((c + 0.055) / 1.055, 2.4)
            const mix = (a, b) => a * fg.a + b * (1 - fg.a)
            const lum = (r, g, b) => 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b)
            const one = lum(mix(fg.r, bg.r), mix(fg.g, bg.g), mix(fg.b, bg.b))
            const two = lum(bg.r, bg.g, bg.b)
            return (Math.max(one, two) + 0.05) / (Math.min(one, two) + 0.05)
        }

        // A field's hint is in the theme's hint colour, readable on the
        // theme's surface (the style's own hint colour is far fainter).
        function test_fieldHint_data() {
            return [
                { tag: "desktop M2", variant: 0, standard: 2 },
                { tag: "mobile M2", variant: 2, standard: 2 },
                { tag: "desktop M3", variant: 0, standard: 3 },
            ]
        }
        function test_fieldHint(data) {
            TestHost.useTheme(data.variant, data.standard)
            const field = createTemporaryObject(fieldComponent, root)
            verify(Qt.colorEqual(field.placeholderTextColor, Layouts.theme.inputDecoration.hintStyle.color),
                   field.placeholderTextColor + " is not " + Layouts.theme.inputDecoration.hintStyle.color)
            const ratio = contrast(field.placeholderTextColor, Layouts.theme.colorScheme.surface)
            verify(ratio >= 4.5, ratio.toFixed(2))
        }

        function test_subHeader_data() {
            return [
                { tag: "desktop M2", variant: 0, standard: 2, size: 16, padding: 24 },
                { tag: "mobile M2", variant: 2, standard: 2, size: -1, padding: 16 },
                { tag: "desktop M3", variant: 0, standard: 3, size: 16, padding: 24 },
            ]
        }

        function test_subHeader(data) {
            TestHost.useTheme(data.variant, data.standard)
            compare(header.label.font.pixelSize, data.size > 0 ? data.size : Math.round(header.baseStyle.size))
            compare(header.horizontalPadding, data.padding)
            compare(header.height, 56)
            compare(header.label.textFormat, Text.PlainText)
        }

        function test_spacer() {
            compare(spacer.height, 32)
            TestHost.useTheme(2, 2)
            compare(spacer.height, 16)
        }
    }
}
