import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sentiva

// The sheet that turns Bastra Mode on: what the mode does and restricts, "Cancel" and "Turn On
// Bastra Mode", with its alerts (a failed request, the Vernok warning, the confirmation), one at
// a time. A sheet over the pane's window; `model` is the pane's BastraMode.
Dialog {
    id: sheet

    required property QtObject model

    objectName: "BastraModeApprovalSheet"
    parent: Overlay.overlay
    modal: true
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: Overlay.overlay
    width: Math.min(560, (parent ? parent.width : 560) - 40)
    height: Math.min(implicitHeight, (parent ? parent.height : implicitHeight) - 40)
    padding: 20

    onOpened: updateAlerts()

    contentItem: Flickable {
        implicitHeight: content.implicitHeight
        contentHeight: content.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: content
            width: parent.width
            spacing: 10

            Label {
                objectName: "BastraModeSheetTitle"
                //: Bastra Mode sheet header text
                //% "Bastra Mode"
                text: qsTrId("Bastra Mode")
                textFormat: Text.PlainText
                font.pixelSize: 22
                font.bold: true
                Layout.alignment: Qt.AlignHCenter
            }
            Label {
                objectName: "BastraModeSheetDescription"
                //: Bastra Mode sheet description label
                //% "When your Dovra is in Bastra Mode, applications, websites, and features will be strictly limited for security, and some experiences will be completely unavailable."
                text: qsTrId("When your Dovra is in Bastra Mode, applications, websites, and features will be strictly limited for security, and some experiences will be completely unavailable.")
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            BastraModeDescriptionView {
                showsBackground: false
                Layout.fillWidth: true
            }
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "BastraModeSheetCancel"
            //: Dismiss Bastra approval sheet
            //% "Cancel"
            text: qsTrId("Cancel")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            onClicked: sheet.close()
        }
        Button {
            objectName: "BastraModeTurnOnButton"
            Accessible.name: objectName
            //: Button title to turn on Bastra Mode in the sheet
            //% "Turn On Bastra Mode"
            text: qsTrId("Turn On Bastra Mode")
            highlighted: true
            enabled: !sheet.model.pendingStateChange
            DialogButtonBox.buttonRole: DialogButtonBox.ApplyRole
            onClicked: sheet.model.turnOnPressed()
        }
    }

    // ---- alerts: one at a time, as the model says ----
    function updateAlerts() {
        const alert = sheet.opened ? sheet.model.approvalSheetAlert : ""
        if (alert === "failure") failureAlert.open(); else failureAlert.close()
        if (alert === "vernokWarning") vernokWarning.open(); else vernokWarning.close()
        if (alert === "confirmation") {
            // The message is chosen when the alert is built.
            confirmationMessage.text = sheet.model.turnOnConfirmationMessage
            confirmation.open()
        } else {
            confirmation.close()
        }
    }
    Connections {
        target: sheet.model
        function onAlertsChanged() { sheet.updateAlerts() }
    }

    Dialog {
        id: failureAlert
        objectName: "BastraModeTurnOnFailure"
        modal: true
        closePolicy: Popup.CloseOnEscape
        parent: Overlay.overlay
        anchors.centerIn: Overlay.overlay
        width: 380
        onClosed: sheet.model.hasError = false

        header: Label {
            //: Dialog title
            //% "Unable to turn on Bastra Mode"
            text: qsTrId("Unable to turn on Bastra Mode")
            textFormat: Text.PlainText
            font.bold: true
            wrapMode: Text.Wrap
            padding: 16
        }
        contentItem: Label {
            objectName: "BastraModeTurnOnFailureMessage"
            text: sheet.model.turnOnFailureMessage
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            Button {
                objectName: "BastraModeTurnOnFailureOK"
                //: Dialog button
                //% "OK"
                text: qsTrId("OK")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                onClicked: failureAlert.close()
            }
        }
    }

    Dialog {
        id: vernokWarning
        objectName: "VernokWarning"
        modal: true
        closePolicy: Popup.CloseOnEscape
        parent: Overlay.overlay
        anchors.centerIn: Overlay.overlay
        width: 380
        // Closing it any other way is its "Cancel".
        onClosed: if (sheet.model.showVernokAlert) sheet.model.vernokWarningCancelled()

        header: Label {
            //: Dialog title
            //% "Vernok is turned off"
            text: qsTrId("Vernok is turned off")
            textFormat: Text.PlainText
            font.bold: true
            wrapMode: Text.Wrap
            padding: 16
        }
        contentItem: Label {
            //: Dialog text
            //% "Bastra Mode protections will be limited when Vernok is turned off."
            text: qsTrId("Bastra Mode protections will be limited when Vernok is turned off.")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            Button {
                objectName: "VernokWarningContinue"
                //% "Continue"
                text: qsTrId("Continue")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
                onClicked: sheet.model.vernokWarningContinued()
            }
            Button {
                objectName: "VernokWarningCancel"
                //: Dialog button
                //% "Cancel"
                text: qsTrId("Cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                onClicked: sheet.model.vernokWarningCancelled()
            }
        }
    }

    Dialog {
        id: confirmation
        objectName: "BastraModeTurnOnConfirmation"
        modal: true
        closePolicy: Popup.CloseOnEscape
        parent: Overlay.overlay
        anchors.centerIn: Overlay.overlay
        width: 380
        onClosed: sheet.model.showTurnOnOffAlert = false

        header: Label {
            //: Dialog title
            //% "Turn On Bastra Mode?"
            text: qsTrId("Turn On Bastra Mode?")
            textFormat: Text.PlainText
            font.bold: true
            wrapMode: Text.Wrap
            padding: 16
        }
        contentItem: Label {
            id: confirmationMessage
            objectName: "BastraModeTurnOnConfirmationMessage"
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            Button {
                id: turnOnAndRestart
                objectName: "BastraModeTurnOnAndRestart"
                //: Dialog button
                //% "Turn On & Restart"
                text: qsTrId("Turn On & Restart")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
                contentItem: Label {
                    text: turnOnAndRestart.text
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: {
                    sheet.model.setEnabled(true, true)
                    confirmation.close()
                }
            }
            Button {
                objectName: "BastraModeTurnOnCancel"
                //: Dialog button
                //% "Cancel"
                text: qsTrId("Cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                onClicked: confirmation.close()
            }
        }
    }
}
