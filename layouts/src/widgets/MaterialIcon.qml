import QtQuick

// One Material icon by name ("play_arrow"), drawn from the icon font's
// ligatures. The name is never shown as words: the glyph is a text of our
// own, not a control's label, so no style changes its letter case.
Text {
    property string name
    property real size: 24

    text: name
    textFormat: Text.PlainText
    font.family: "Material Icons"
    font.pixelSize: size
    font.capitalization: Font.MixedCase
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
}
