import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Sonarell.Layouts

// The application's message: a title, a text and one button. However long
// the text (a path of thousands of characters), the dialog stays inside the
// window: the text wraps anywhere it must and scrolls.
Dialog {
    id: dialog

    property string button: ""
    property alias text: messageText.text
    // The window it stays inside.
    property Item bounds: parent
    readonly property Label textLabel: messageText
    readonly property Flickable textScroller: scroller

    anchors.centerIn: parent
    // The button shows its label as given.
    font.capitalization: Font.MixedCase
    modal: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: Math.min(bounds ? bounds.width - 64 : 480, 480)
    height: Math.min(implicitHeight, bounds ? bounds.height - 64 : implicitHeight)
    title: ""
    background: DialogBackground { isDialog: true; footer: dialog.footer }
    // Its parts (the button row) stand on the dialog's surface.
    Material.background: Layouts.theme.dialog.color.a > 0 ? Layouts.theme.dialog.color : Layouts.theme.colorScheme.surface

    contentItem: DefaultFlickable {
        id: scroller
        objectName: "messageScroller"
        // Positions set from code may pass the ends; drags and flings stop there.
        boundsMovement: Flickable.FollowBoundsBehavior
        implicitHeight: messageText.implicitHeight
        contentWidth: width
        contentHeight: messageText.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Label {
            id: messageText
            objectName: "messageText"
            width: scroller.width
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            textFormat: Text.PlainText
        }
    }

    footer: DialogButtonBox {
        Button {
            text: dialog.button
            flat: true
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    }
}
