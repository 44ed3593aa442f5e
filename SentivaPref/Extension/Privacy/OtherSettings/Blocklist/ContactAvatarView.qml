import QtQuick
import QtQuick.Controls
import Sentiva

// A contact's avatar: a circle with the contact's initials, blank without a contact.
Rectangle {
    id: avatar

    property bool hasContact: false
    property string monogram: ""

    implicitWidth: Theme.avatarSize
    implicitHeight: Theme.avatarSize
    radius: width / 2
    color: hasContact ? Theme.avatarFace : Theme.avatarBlank

    Label {
        anchors.centerIn: parent
        visible: avatar.monogram !== ""
        text: avatar.monogram
        textFormat: Text.PlainText
        font.pixelSize: Theme.avatarFontSize
        font.bold: true
        color: Theme.avatarText
    }
}
