import QtQuick
import QtTest
import Sonarell.Utils
import UtilsTest

Item {
    id: root
    width: 800
    height: 400

    ListItem {
        id: plain
        width: 400
        title: "<b>Refresh</b> upon start"
    }

    ListItem {
        id: shortRow
        y: 60
        width: 400
        title: "Language"
        subtitle: "English"
    }

    ListItem {
        id: longRow
        y: 140
        width: 300
        title: "Album grouping"
        subtitle: "Tracks with the same album title, album artist and year are shown together as one album, and tracks that differ in any of them as separate albums."
    }

    TestCase {
        name: "ListItem"
        when: windowShown

        function cleanup() {
            shortRow.width = 400
            shortRow.subtitle = "English"
        }

        function test_oneLine() {
            compare(plain.isThreeLine, false)
            compare(plain.height, 56)
            compare(plain.titleLabel.textFormat, Text.PlainText)
            compare(shortRow.isThreeLine, false)
            compare(shortRow.height, 72)
            compare(shortRow.subtitleLabel.lineCount, 1)
        }

        function test_wrapped() {
            tryCompare(longRow, "isThreeLine", true)
            compare(longRow.height, 88)
            compare(longRow.subtitleLabel.lineCount, 2)
            verify(longRow.subtitleLabel.truncated)
        }

        // Narrowing makes the shortRow row three-line, widening turns it back.
        function test_narrowed() {
            shortRow.subtitle = "English (United States)"
            tryCompare(shortRow, "isThreeLine", false)
            shortRow.width = 160
            tryCompare(shortRow, "isThreeLine", true)
            shortRow.width = 780
            tryCompare(shortRow, "isThreeLine", false)
        }
    }
}
