import QtQuick
import QtTest

import Sonarell.Ui

Item {
    id: scene
    width: 800
    height: 400

    Component {
        id: exceptionComponent
        ExceptionApp { anchors.fill: parent }
    }

    TestCase {
        name: "ExceptionView"
        when: windowShown

        function findChild(item, name) {
            if (item.objectName === name)
                return item
            const children = item.children || []
            for (let i = 0; i < children.length; ++i) {
                const found = findChild(children[i], name)
                if (found)
                    return found
            }
            if (item.contentItem && item.contentItem !== item) {
                const found = findChild(item.contentItem, name)
                if (found)
                    return found
            }
            return null
        }

        function test_markupIsShownAsText() {
            const view = createTemporaryObject(exceptionComponent, scene, {
                errorText: "std::runtime_error: <b>bold</b> &amp; <img src=x>",
                stackTrace: "#0 <i>frame</i>"
            })
            verify(view)
            const text = findChild(view, "exceptionText")
            verify(text)
            compare(text.textFormat, Text.PlainText)
            compare(text.text, "std::runtime_error: <b>bold</b> &amp; <img src=x>")
            // Shown as written: the tags take room as characters.
            verify(text.implicitWidth > 0)
            const trace = findChild(view, "stackTraceText")
            compare(trace.textFormat, Text.PlainText)
            compare(trace.text, "#0 <i>frame</i>")
        }

        // The exception's long line wraps inside the view; a long line of
        // the stack trace keeps its line and scrolls sideways.
        function test_longLines() {
            const longLine = "x".repeat(2000)
            const view = createTemporaryObject(exceptionComponent, scene, { errorText: longLine, stackTrace: "#0 " + longLine })
            const scroller = findChild(view, "exceptionScroller")
            verify(scroller)
            const text = findChild(view, "exceptionText")
            verify(text.lineCount > 1)
            verify(text.contentWidth <= scroller.width - 32)
            const trace = findChild(view, "stackTraceText")
            compare(trace.lineCount, 1)
            verify(scroller.contentWidth > scroller.width)
        }
    }
}
