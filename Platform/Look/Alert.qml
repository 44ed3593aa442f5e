import QtQuick
import QtQuick.Controls
import Dovra.Look

// An alert over the page: a title, a message (or content of its own in `contentItem`) and its
// buttons (`footer: AlertButtons { … }`), in the pane's one sheet frame, the body in line with
// the title. It is open while `presented` holds and the view that declares it stands; `dismissed`
// says that it closed, or that its view went while it was presented (Presentation), so that the
// model clears its flag there.
Sheet {
    id: alert

    property bool presented: false
    property string message
    signal dismissed()

    parent: Overlay.overlay
    closePolicy: Popup.CloseOnEscape
    preferredWidth: Theme.alertWidth

    Presentation.presented: alert.presented
    Presentation.onDismissed: alert.dismissed()

    // A title and no message: the buttons close up under the title.
    showsContent: message !== "" || contentItem !== messageLabel
    contentItem: Label {
        id: messageLabel
        objectName: alert.objectName + "Message"
        visible: text !== ""
        text: alert.message
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: Theme.bodyFontSize
        color: Theme.textPrimary
    }
}
