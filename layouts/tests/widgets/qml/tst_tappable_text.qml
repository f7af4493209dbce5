import QtQuick
import QtTest
import Sonarell.Layouts
import WidgetsTest

Item {
    id: top
    width: 600
    height: 200

    Component {
        id: rowComponent
        Item {
            id: row
            width: 600
            height: 40
            property int rowTaps: 0
            property var links: []
            property alias text: tappable
            MouseArea {
                anchors.fill: parent
                onClicked: row.rowTaps++
            }
            TappableText {
                id: tappable
                width: parent.width
                height: parent.height
                onActivated: (link) => row.links.push(link)
            }
        }
    }

    TestCase {
        name: "TappableText"
        when: windowShown

        function init() {
            TestHost.useTheme({})
        }

        function makeRow(segments, separator) {
            const row = createTemporaryObject(rowComponent, top)
            row.text.segments = segments
            row.text.separator = separator
            return row
        }

        // The x of the middle of a piece of the shown text.
        function centreOf(row, prefix, piece) {
            const probe = createTemporaryQmlObject("import QtQuick; Text { textFormat: Text.PlainText }", top)
            probe.font = row.text.font
            probe.text = prefix
            const start = probe.advance.width
            probe.text = prefix + piece
            return (start + probe.advance.width) / 2
        }

        function test_reading_data() {
            return [
                { tag: "three with a separator", texts: ["A", "B", "C"], separator: " • ", shown: "A • B • C" },
                { tag: "three without", texts: ["A", "B", "C"], separator: undefined, shown: "ABC" },
                { tag: "one", texts: ["Solo"], separator: undefined, shown: "Solo" },
                { tag: "none", texts: [], separator: ", ", shown: "" },
            ]
        }
        function test_reading(data) {
            const row = makeRow(data.texts.map(t => ({ text: t })), data.separator)
            const label = findChild(row, "tappableTextLabel")
            compare(label.text, data.shown)
        }

        function test_markupIsShownLiterally() {
            const row = makeRow([{ text: "<b>x</b>", link: { artist: "<b>x</b>" } }, { text: "a & b <img src=\"http://x\">" }], ", ")
            const label = findChild(row, "tappableTextLabel")
            // The shown characters are the segment texts as written: the
            // line is as wide as the same characters shown as plain text.
            const probe = createTemporaryQmlObject("import QtQuick; Text { textFormat: Text.PlainText }", top)
            probe.font = label.font
            probe.text = "<b>x</b>, a & b <img src=\"http://x\">"
            fuzzyCompare(label.contentWidth, probe.contentWidth, 1)
            verify(label.text.indexOf("&lt;b&gt;x&lt;/b&gt;") >= 0)
            verify(label.text.indexOf("<img") < 0)
            verify(label.text.indexOf("<b>") < 0)
            compare(label.lineCount, 1)
        }

        function test_noTappableSegmentPassesTapsThrough() {
            const row = makeRow([{ text: "Title" }, { text: "Artist" }], ", ")
            verify(!row.text.tappable)
            mouseClick(row, 20, 20)
            compare(row.rowTaps, 1)
            compare(row.links.length, 0)
        }

        function test_tappableSegmentRunsItsActionNotTheRows() {
            const link = { kind: "artist", artist: "Aurora" }
            const row = makeRow([{ text: "Aurora", link: link }, { text: "Plain" }], ", ")
            verify(row.text.tappable)
            mouseClick(row, centreOf(row, "", "Aurora"), 20)
            compare(row.links.length, 1)
            compare(row.links[0].artist, "Aurora")
            compare(row.rowTaps, 0)
            // The plain segment and the separator reach the row.
            mouseClick(row, centreOf(row, "Aurora, ", "Plain"), 20)
            compare(row.rowTaps, 1)
            compare(row.links.length, 1)
        }

        function test_hoverUnderlinesOnlyTheSegmentUnderTheMouse() {
            const row = makeRow([{ text: "First", link: { genre: "1" } }, { text: "Second", link: { genre: "2" } }], " • ")
            mouseMove(row, centreOf(row, "", "First"), 20)
            tryCompare(row.text, "hoveredIndex", 0)
            verify(row.text.shownText.indexOf("<u>First</u>") >= 0)
            mouseMove(row, centreOf(row, "First • ", "Second"), 20)
            tryCompare(row.text, "hoveredIndex", 1)
            verify(row.text.shownText.indexOf("<u>First</u>") < 0)
            verify(row.text.shownText.indexOf("<u>Second</u>") >= 0)
            // The separator clears it.
            mouseMove(row, centreOf(row, "First", " • "), 20)
            tryCompare(row.text, "hoveredIndex", -1)
            verify(row.text.shownText.indexOf("<u>") < 0)
        }

        function test_mobileTakesNoInput() {
            TestHost.useTheme({ mobile: true })
            const row = makeRow([{ text: "Aurora", link: { artist: "Aurora" } }], ", ")
            verify(!row.text.tappable)
            verify(!findChild(row, "tappableTextPointer").visible)
            mouseClick(row, centreOf(row, "", "Aurora"), 20)
            compare(row.links.length, 0)
            compare(row.rowTaps, 1)
        }

        function test_longTextIsElidedOnOneLine() {
            const many = []
            for (let i = 0; i < 40; ++i)
                many.push({ text: "Artist number " + i, link: { artist: String(i) } })
            const row = makeRow(many, ", ")
            const label = findChild(row, "tappableTextLabel")
            tryVerify(() => label.truncated)
            compare(label.lineCount, 1)
            verify(label.contentWidth <= row.width)
        }
    }
}
