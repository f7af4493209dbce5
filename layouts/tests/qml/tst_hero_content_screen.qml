import QtQuick
import QtQuick.Controls
import QtTest
import Sonarell.Layouts
import LayoutsTest

Item {
    id: top
    width: 1280
    height: 800

    Component {
        id: heroComponent
        HeroContentScreen {
            id: screen
            width: 1280
            height: 800
            title: "<b>Album</b>"
            subtitle: "Artist"
            palette: ["#1040a0", "#a01040"]
            hero: Component { Rectangle { objectName: "cover"; color: "teal" } }
            property var calls: []
            actions: [
                Action { icon.name: "play_arrow"; text: "Play"; onTriggered: screen.calls.push("play") },
                Action { icon.name: "shuffle"; text: "Shuffle" },
                Action { icon.name: "queue_play_next"; text: "" },
                Action { icon.name: "add_to_queue"; text: "Add to queue" },
                Action { icon.name: "delete"; text: "Delete" }
            ]
            tabLabels: [""]
            tabChildren: [ Rectangle { objectName: "tab0"; color: "yellow" } ]
        }
    }

    TestCase {
        name: "HeroContentScreen"
        when: windowShown

        function init() {
            TestThemes.use({})
        }

        function findAll(item, name, out) {
            if (!item)
                return out
            if (item.objectName === name)
                out.push(item)
            for (let i = 0; i < item.children.length; ++i)
                findAll(item.children[i], name, out)
            return out
        }
        function find(item, name) {
            const all = findAll(item, name, [])
            return all.length ? all[0] : null
        }

        function test_oneLabelShowsNoTabBar() {
            const screen = createTemporaryObject(heroComponent, top)
            verify(screen)
            const bar = find(screen, "heroTabBar")
            verify(bar)
            compare(bar.visible, false)
            const tab = find(screen, "tab0")
            tryVerify(() => tab.width > 0 && tab.height > 0)
            // Tag text is plain text, never markup.
            const title = find(screen, "heroTitle")
            compare(title.textFormat, Text.PlainText)
            compare(title.text, "<b>Album</b>")
        }

        function test_fiveActionsPlaced_data() {
            return [{ tag: "material 2", m3: false }, { tag: "material 3", m3: true }]
        }
        function test_fiveActionsPlaced(data) {
            TestThemes.use({ material3: data.m3 })
            const screen = createTemporaryObject(heroComponent, top)
            compare(screen.layout, data.m3 ? "m3desktop" : "m2desktop")
            const header = findAll(screen, "headerAction", [])
            compare(header.length, 3)
            const band = findAll(screen, "bandAction", [])
            compare(band.length, 2)
            compare(band[0].iconName, "add_to_queue")
            compare(band[1].iconName, "delete")
            if (data.m3) {
                compare(header[0].kind, "filled")
                compare(header[1].kind, "outlined")
                compare(header[2].kind, "outlined")
            }
        }

        function test_actionReceivesSelectedTab() {
            const screen = createTemporaryObject(heroComponent, top, {
                tabLabels: ["Tracks", "Albums"],
                tabChildren: [ Qt.createQmlObject('import QtQuick; Item {}', top),
                               Qt.createQmlObject('import QtQuick; Item {}', top) ] })
            const spy = createTemporaryObject(spyComponent, top, { target: screen, signalName: "actionTriggered" })
            compare(find(screen, "heroTabBar").visible, true)
            screen.selectedTab = 1
            const header = findAll(screen, "headerAction", [])
            mouseClick(header[0])
            compare(spy.count, 1)
            compare(spy.signalArguments[0][0], 0)
            compare(spy.signalArguments[0][1], 1)
            compare(screen.calls, ["play"])
        }

        function test_tabsShrinkClampTheIndex() {
            const screen = createTemporaryObject(heroComponent, top, { tabLabels: ["A", "B", "C"] })
            screen.selectedTab = 2
            compare(screen.currentTab, 2)
            screen.tabLabels = ["A"]
            compare(screen.currentTab, 0)
            compare(find(screen, "heroTabBar").visible, false)
        }

        function test_zeroMediumShowsColoursAtOnce() {
            TestThemes.use({ medium: 0, slow: 0 })
            const screen = createTemporaryObject(heroComponent, top)
            compare(screen.revealed, true)
            compare(find(screen, "heroBand").bandColor, Qt.color("#1040a0"))
            compare(screen.frameColor, Qt.color("#a01040"))
        }

        function test_colourRevealWaitsForMedium() {
            TestThemes.use({ medium: 300, slow: 500 })
            const screen = createTemporaryObject(heroComponent, top)
            const band = find(screen, "heroBand")
            compare(screen.revealed, false)
            compare(band.bandColor, screen.theme.appBar.backgroundColor)
            tryCompare(screen, "revealed", true, 2000)
            tryCompare(band, "bandColor", Qt.color("#1040a0"), 2000)
            tryCompare(screen, "frameColor", Qt.color("#a01040"), 2000)
        }

        function test_noPaletteLightBandTurnsBlack() {
            TestThemes.use({ medium: 0 })
            const screen = createTemporaryObject(heroComponent, top, { palette: null })
            compare(find(screen, "heroBand").bandColor, Qt.color("black"))
            TestThemes.use({ medium: 0, dark: true })
            const dark = createTemporaryObject(heroComponent, top, { palette: null })
            compare(find(dark, "heroBand").bandColor, dark.theme.appBar.backgroundColor)
        }

        function test_bodyBoxCapped() {
            const screen = createTemporaryObject(heroComponent, top,
                { width: 1920, height: 1080, windowWidth: 1920, windowHeight: 1080 })
            compare(screen.bodySize.width, 1440)
            compare(screen.bodySize.height, 720)
            const body = find(screen, "heroBody")
            compare(body.width, 1440)
            compare(body.height, 720)
            const small = createTemporaryObject(heroComponent, top,
                { width: 1000, height: 700, windowWidth: 1000, windowHeight: 700 })
            compare(small.bodySize.width, 864)
            compare(small.bodySize.height, 588)
        }

        function test_unknownVariantFallsBack() {
            TestThemes.use({ variant: 1, standard: 7 })
            const screen = createTemporaryObject(heroComponent, top)
            verify(screen)
            compare(screen.layout, "m2desktop")
            verify(find(screen, "m2desktop"))
        }
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }
}
