import QtQuick
import QtQuick.Controls
import QtTest

import Sonarell.Ui

Item {
    id: scene
    width: 800
    height: 400

    Component {
        id: dialogComponent
        AppMessageDialog { bounds: scene; title: "Error"; button: "OK" }
    }

    TestCase {
        name: "MessageDialog"
        when: windowShown

        function openDialog(text) {
            const dialog = createTemporaryObject(dialogComponent, scene, { text: text })
            verify(dialog)
            dialog.open()
            tryCompare(dialog, "opened", true)
            return dialog
        }

        // A path of 7,997 characters: the dialog stays inside the window,
        // its text wraps inside the dialog and scrolls.
        function test_longPathStaysInside() {
            const path = "/" + ("a".repeat(60) + "/").repeat(131) + "x.mp3 does not exist."
            const dialog = openDialog(path)
            verify(dialog.width <= scene.width)
            verify(dialog.height <= scene.height, "dialog " + dialog.height + " high")
            const text = dialog.textLabel
            const scroller = dialog.textScroller
            verify(text && scroller)
            verify(text.contentWidth <= scroller.width, "text " + text.contentWidth + " wide in " + scroller.width)
            verify(scroller.height <= dialog.availableHeight)
            verify(scroller.contentHeight > scroller.height)
            compare(text.textFormat, Text.PlainText)
        }

        // A short text takes the room it needs, nothing scrolls.
        function test_shortTextFits() {
            const dialog = openDialog("/music/file.mp3 does not exist.")
            const scroller = dialog.textScroller
            compare(scroller.contentHeight, scroller.height)
            verify(dialog.height < scene.height / 2)
        }

        // The surface under the text is drawn by every renderer: an opaque
        // surface, whose shadow (a shader effect) is left out where the
        // renderer draws no shader effect, since with it nothing is drawn.
        function test_surfaceIsDrawn() {
            const dialog = openDialog("text")
            const surface = dialog.background
            verify(surface)
            verify(surface.visible)
            compare(surface.color.a, 1)
            if (surface.GraphicsInfo.api === GraphicsInfo.Software)
                verify(!surface.layer.enabled)
        }
    }
}
