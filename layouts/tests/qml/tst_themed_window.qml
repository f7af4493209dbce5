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
        id: modalWindowComponent
        ThemedApplicationWindow {
            width: 300
            height: 200
            visible: true
            property alias dialog: dialog
            property alias menu: menu
            property alias drawer: drawer
            property alias popup: popup
            Dialog { id: dialog; modal: true; x: 100; y: 60; width: 100; height: 80 }
            Menu { id: menu; modal: true; x: 100; y: 60; MenuItem { text: "Item" } }
            Drawer { id: drawer; modal: true; width: 100; height: parent.height }
            Popup { id: popup; modal: true; x: 100; y: 60; width: 100; height: 80 }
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

        // A modal popup's scrim darkens the page in both themes: the page's
        // corner, away from the popup, gets darker and never lighter.
        function test_modalScrimDarkens_data() {
            const rows = []
            for (const kind of ["dialog", "menu", "drawer", "popup"]) {
                rows.push({ tag: kind + " light", kind: kind, dark: false })
                rows.push({ tag: kind + " dark", kind: kind, dark: true })
            }
            return rows
        }
        function test_modalScrimDarkens(data) {
            TestThemes.use({ dark: data.dark })
            const window = createTemporaryObject(modalWindowComponent, top)
            window.show()
            tryVerify(() => window.visible && window.active !== undefined)
            const page = data.dark ? 0 : 255
            let image = grabImage(window.contentItem)
            compare(image.red(290, 190), page)
            const popup = window[data.kind]
            popup.open()
            tryCompare(popup, "opened", true)
            // Once the dimmer has faded in fully.
            tryVerify(() => {
                const dimmers = []
                const children = window.modalScrims.overlay.children
                for (let i = 0; i < children.length; ++i) {
                    if (children[i].color !== undefined)
                        dimmers.push(children[i])
                }
                return dimmers.length === 1 && dimmers[0].opacity === 1
            })
            image = grabImage(window.contentItem)
            // The scrim is dark: black stays black, white becomes a grey.
            const red = image.red(290, 190)
            verify(data.dark ? red <= 8 : red < 200, "page pixel under the scrim: " + red)
            popup.close()
            tryCompare(popup, "visible", false)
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
