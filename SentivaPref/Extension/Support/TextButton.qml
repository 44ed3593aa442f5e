import QtQuick
import QtQuick.Controls

// A push button whose title is drawn as it stands: an "&" in a catalogue text or an app's name
// is an ampersand, never a keyboard mnemonic, and markup is never rendered. The title takes the
// colour the style gives its own buttons' titles, on every background it draws: the default
// (highlighted) button keeps the light face of the others and marks itself by its frame.
Button {
    id: control

    // A button that deletes or undoes something: its title in red.
    property bool destructive: false

    // Room between the title and the frame, however long the title.
    leftPadding: 12
    rightPadding: 12

    contentItem: Label {
        text: control.text
        font: control.font
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        color: control.destructive ? "#d70015" : control.palette.buttonText
    }
}
