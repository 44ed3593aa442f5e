import QtQuick
import QtQuick.Controls

// A contact's avatar: a circle with the contact's initials, blank without a contact.
Rectangle {
    id: avatar

    property bool hasContact: false
    property string monogram: ""

    implicitWidth: 20
    implicitHeight: 20
    radius: width / 2
    color: hasContact ? "#a1a6b0" : "#d7d7dc"

    Label {
        anchors.centerIn: parent
        visible: avatar.monogram !== ""
        text: avatar.monogram
        textFormat: Text.PlainText
        font.pixelSize: 8
        font.bold: true
        color: "white"
    }
}
