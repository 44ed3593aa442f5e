import QtQuick
import QtQuick.Controls
import Dovra.Look

// A confirmation over the page: a title, a message, Cancel and a default button that Return
// presses (Sheet). It follows `presented`; either button closes it, and `dismissed` follows (after
// `confirmed`, for the default button), so that the model can clear its flag.
Alert {
    id: alert

    property string cancelText
    property string confirmText
    signal confirmed()

    onAccepted: confirmed()

    footer: AlertButtons {
        TextButton {
            objectName: alert.objectName + "Cancel"
            text: alert.cancelText
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        TextButton {
            objectName: alert.objectName + "Confirm"
            text: alert.confirmText
            highlighted: true
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    }
}
