import QtQuick
import QtQuick.Controls
import Dovra.Look

// A push button whose title is drawn as it stands: an "&" in a catalogue text or an app's name
// is an ampersand, never a keyboard mnemonic, and markup is never rendered. Every button of the
// pane has the one face: its title in the pane's ink on a light face; the default (highlighted)
// button keeps that face and marks itself by its frame in the accent colour. The keyboard's focus
// draws a ring around the face, apart from it.
Button {
    id: control

    Accessible.name: text

    // A button that deletes or undoes something: its title in red.
    property bool destructive: false
    // A button the page urges: its face filled (red for a destructive one), its title light.
    property bool prominent: false

    // Room between the title and the frame, however long the title.
    leftPadding: Theme.buttonHorizontalPadding
    rightPadding: Theme.buttonHorizontalPadding
    topPadding: Theme.buttonVerticalPadding
    bottomPadding: Theme.buttonVerticalPadding
    font.pixelSize: Theme.bodyFontSize

    contentItem: Label {
        text: control.text
        font: control.font
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        color: !control.enabled ? Theme.textDisabled
               : control.prominent ? Theme.buttonFace
               : (control.destructive ? Theme.destructive : Theme.textPrimary)
    }
    background: Rectangle {
        implicitWidth: Theme.buttonMinimumWidth
        implicitHeight: Theme.buttonHeight
        radius: Theme.buttonRadius
        visible: !control.flat
        color: !control.enabled ? Theme.buttonFaceDisabled
               : control.prominent ? (control.destructive ? Theme.destructive : Theme.accent)
               : (control.down ? Theme.buttonFacePressed : Theme.buttonFace)
        opacity: control.prominent && control.down ? 0.8 : 1.0
        border.color: !control.enabled ? Theme.borderDisabled
                      : control.prominent ? "transparent"
                      : (control.highlighted ? Theme.accent : Theme.buttonBorder)
        border.width: control.highlighted ? Theme.focusBorderWidth : 1
        FocusRing {
            shown: control.visualFocus
            radius: Theme.buttonRadius + Theme.focusRingOffset
        }
    }
}
