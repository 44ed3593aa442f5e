import QtQuick
import QtQuick.Controls

// A confirmation over the page: a title, a message, Cancel and a default button that Return
// presses. It follows `presented`; either button closes it, and closing says `dismissed` (after
// `confirmed`, for the default button), so that the model can clear its flag.
Dialog {
    id: alert

    property bool presented: false
    property string message
    property string cancelText
    property string confirmText
    signal confirmed()
    signal dismissed()

    modal: true
    closePolicy: Popup.CloseOnEscape
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 80 : 380, 380)

    onPresentedChanged: presented ? open() : close()
    Component.onCompleted: if (presented) open()
    onAccepted: confirmed()
    onClosed: dismissed()

    header: Label {
        objectName: alert.objectName + "Title"
        text: alert.title
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.bold: true
        padding: 16
        bottomPadding: 4
    }
    contentItem: Label {
        objectName: alert.objectName + "Message"
        text: alert.message
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
    }
    footer: DialogButtonBox {
        Button {
            objectName: alert.objectName + "Cancel"
            text: alert.cancelText
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        Button {
            objectName: alert.objectName + "Confirm"
            text: alert.confirmText
            highlighted: true
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    }

    // Return presses the default button.
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: alert.opened
        onActivated: alert.accept()
    }
}
