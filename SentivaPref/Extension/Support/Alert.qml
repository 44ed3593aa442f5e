import QtQuick
import QtQuick.Controls
import Sentiva

// An alert over the page: a title, a message (or content of its own in `contentItem`) and its
// buttons (`footer: AlertButtons { … }`), laid out alike on every page, the body in line with
// the title. It is open while `presented` holds and the view that declares it stands; `dismissed`
// says that it closed, or that its view went while it was presented (Presentation), so that the
// model clears its flag there.
Dialog {
    id: alert

    property bool presented: false
    property string message
    signal dismissed()

    modal: true
    closePolicy: Popup.CloseOnEscape
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 380
    leftPadding: 16
    rightPadding: 16
    topPadding: title !== "" ? 0 : 16
    bottomPadding: 8

    Presentation.presented: alert.presented
    Presentation.onDismissed: alert.dismissed()

    // Alerts name apps, devices and errors: every text is drawn as it stands.
    header: Label {
        objectName: alert.objectName + "Title"
        visible: text !== ""
        text: alert.title
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.bold: true
        padding: 16
        bottomPadding: 8
    }
    contentItem: Label {
        objectName: alert.objectName + "Message"
        visible: text !== ""
        text: alert.message
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
    }
}
