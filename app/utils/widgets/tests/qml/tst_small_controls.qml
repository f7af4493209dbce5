import QtQuick
import QtTest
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

    TestCase {
        name: "SmallControls"
        when: windowShown

        function cleanup() {
            TestHost.useTheme(0, 2)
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
