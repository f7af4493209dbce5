import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtTest
import Sonarell.Layouts
import LayoutsTest

Item {
    id: top
    width: 400
    height: 300

    Component {
        id: windowComponent
        ThemedApplicationWindow {
            width: 300
            height: 200
            property alias button: button
            Button { id: button; text: "Stock" }
        }
    }
    Component {
        id: captionComponent
        DesktopCaptionBar { width: 400; caption: "Sonarell Music" }
    }

    TestCase {
        name: "ThemedWindow"

        function cleanup() {
            TestThemes.use({})
            TestHost.setCaptionHeight(0)
        }

        function test_stockControlsFollowTheTheme_data() {
            return [{ tag: "light", dark: false }, { tag: "dark", dark: true }]
        }
        function test_stockControlsFollowTheTheme(data) {
            TestThemes.use({ dark: data.dark })
            const window = createTemporaryObject(windowComponent, top)
            compare(window.Material.theme, data.dark ? Material.Dark : Material.Light)
            verify(Qt.colorEqual(window.Material.accent, Layouts.theme.colorScheme.secondary))
            verify(Qt.colorEqual(window.color, data.dark ? "black" : "white"))
            // Stock controls inside inherit the attached settings.
            compare(window.button.Material.theme, data.dark ? Material.Dark : Material.Light)
            // And follow a new theme at once.
            TestThemes.use({ dark: !data.dark })
            compare(window.button.Material.theme, data.dark ? Material.Light : Material.Dark)
        }

        function test_captionStrip() {
            const strip = createTemporaryObject(captionComponent, top)
            compare(strip.height, 0)
            compare(strip.visible, false)
            TestHost.setCaptionHeight(28)
            compare(strip.height, 28)
            verify(strip.visible)
            const text = strip.children[0].children[0]
            compare(text.text, "Sonarell Music")
            compare(text.font.pixelSize, 12)
            compare(text.x, 16)
            verify(Qt.colorEqual(text.color, "black"))
            strip.color = "#202020"
            verify(Qt.colorEqual(text.color, "white"))
        }
    }
}
