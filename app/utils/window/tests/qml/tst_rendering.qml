import QtQuick
import QtTest
import Sonarell.Utils
import UtilsTest

Item {
    id: root
    width: 400
    height: 200

    Text {
        id: caption
        text: Rendering.label("Remove cover")
    }

    Text {
        id: margin
        text: "" + Rendering.margin
    }

    TestCase {
        name: "Rendering"
        when: windowShown

        function cleanup() {
            TestHost.useTheme(0, 2)
        }

        // The binding follows the design generation and the language.
        function test_labelFollows() {
            TestHost.useTheme(0, 3)
            compare(caption.text, "Remove cover")
            TestHost.useTheme(0, 2)
            if (TestHost.language() !== "en_US") {
                compare(caption.text, "Remove cover")
                TestHost.loadEnglish()
            }
            compare(caption.text, "REMOVE COVER")
            TestHost.useTheme(0, 3)
            compare(caption.text, "Remove cover")
        }

        function test_metricsFollowTheVariant() {
            TestHost.useTheme(2, 2)
            compare(margin.text, "8")
            verify(Rendering.isMobile)
            TestHost.useTheme(0, 2)
            compare(margin.text, "16")
            verify(Rendering.isDesktop)
        }

        // QML never breaks on a layout without values: it warns and reads desktop.
        function test_tabletReadsDesktop() {
            ignoreWarning(/margin read under/)
            TestHost.useTheme(1, 2)
            compare(margin.text, "16")
            verify(Rendering.isTablet)
        }
    }
}
