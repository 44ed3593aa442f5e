import QtQuick
import QtQuick.Controls
import Sentiva

// The queued alert of the main list: the alert manager's current alert, with its message and
// buttons. The list makes it when the first alert comes.
Sheet {
    id: root

    required property QtObject alertManager  // the AlertManager

    objectName: "AlertDialog"
    titleName: "AlertTitle"
    closePolicy: Popup.CloseOnEscape
    preferredWidth: Theme.alertWidth
    title: root.alertManager.title
    onRejected: if (root.alertManager.hasAlert) root.alertManager.pressCancel()

    // The alert takes the keys while it is up, over any sheet: Return and Enter press its default
    // button whatever has the focus in it (Sheet), Escape its cancel button; each alert of the
    // queue opens with the focus on its message.
    focus: true

    // Alerts name apps: every text is drawn as it stands.
    contentItem: Label {
        objectName: "AlertMessage"
        focus: true
        visible: text !== ""
        text: root.alertManager.message
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        color: Theme.textPrimary
    }
    footer: AlertButtons {
        TextButton {
            objectName: "AlertCancelButton"
            text: root.alertManager.cancelButtonText
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            onClicked: root.alertManager.pressCancel()
        }
        TextButton {
            objectName: "AlertPrimaryButton"
            text: root.alertManager.primaryButtonText
            highlighted: true
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            onClicked: root.alertManager.pressPrimary()
        }
    }
}
