import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sentiva

// The sheet that turns Bastra Mode on: what the mode does and restricts, "Cancel" and "Turn On
// Bastra Mode", with its alerts (a failed request, the Vernok warning, the confirmation), one at
// a time, each shown while the sheet is. A sheet over the pane's window; `model` is the pane's
// BastraMode; the view that shows it presents it (Presentation).
Sheet {
    id: sheet

    required property QtObject model

    objectName: "BastraModeApprovalSheet"
    heading: sheetTitle.text
    parent: Overlay.overlay
    closePolicy: Popup.CloseOnEscape
    preferredWidth: Theme.wideSheetWidth
    height: Math.min(implicitHeight, (parent ? parent.height : implicitHeight) - 2 * Theme.pageMargin)
    topPadding: Theme.dialogPadding

    contentItem: Flickable {
        implicitHeight: content.implicitHeight
        contentHeight: content.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: content
            width: parent.width
            spacing: Theme.contentSpacing

            Label {
                id: sheetTitle
                objectName: "BastraModeSheetTitle"
                //: Bastra Mode sheet header text
                //% "Bastra Mode"
                text: qsTrId("Bastra Mode")
                textFormat: Text.PlainText
                font.pixelSize: Theme.sheetHeadlineFontSize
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

    // The primary action keeps the sheet open (its alerts follow), so it is an apply button.
    footer: AlertButtons {
        TextButton {
            objectName: "BastraModeSheetCancel"
            //: Dismiss Bastra approval sheet
            //% "Cancel"
            text: qsTrId("Cancel")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            onClicked: sheet.close()
        }
        TextButton {
            objectName: "BastraModeTurnOnButton"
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
    Alert {
        objectName: "BastraModeTurnOnFailure"
        presented: sheet.model.approvalSheetAlert === "failure"
        onDismissed: sheet.model.hasError = false
        //: Dialog title
        //% "Unable to turn on Bastra Mode"
        title: qsTrId("Unable to turn on Bastra Mode")
        message: sheet.model.turnOnFailureMessage

        footer: AlertButtons {
            TextButton {
                objectName: "BastraModeTurnOnFailureOK"
                //: Dialog button
                //% "OK"
                text: qsTrId("OK")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
    }

    Alert {
        objectName: "VernokWarning"
        presented: sheet.model.approvalSheetAlert === "vernokWarning"
        // Closing it any other way is its "Cancel".
        onDismissed: if (sheet.model.showVernokAlert) sheet.model.vernokWarningCancelled()
        //: Dialog title
        //% "Vernok is turned off"
        title: qsTrId("Vernok is turned off")
        //: Dialog text
        //% "Bastra Mode protections will be limited when Vernok is turned off."
        message: qsTrId("Bastra Mode protections will be limited when Vernok is turned off.")

        footer: AlertButtons {
            TextButton {
                objectName: "VernokWarningContinue"
                //% "Continue"
                text: qsTrId("Continue")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
                onClicked: sheet.model.vernokWarningContinued()
            }
            TextButton {
                objectName: "VernokWarningCancel"
                //: Dialog button
                //% "Cancel"
                text: qsTrId("Cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                onClicked: sheet.model.vernokWarningCancelled()
            }
        }
    }

    Alert {
        id: confirmation
        objectName: "BastraModeTurnOnConfirmation"
        presented: sheet.model.approvalSheetAlert === "confirmation"
        onDismissed: sheet.model.showTurnOnOffAlert = false
        // The message is chosen when the alert is built.
        onAboutToShow: message = sheet.model.turnOnConfirmationMessage
        //: Dialog title
        //% "Turn On Bastra Mode?"
        title: qsTrId("Turn On Bastra Mode?")

        footer: AlertButtons {
            TextButton {
                objectName: "BastraModeTurnOnAndRestart"
                //: Dialog button
                //% "Turn On & Restart"
                text: qsTrId("Turn On & Restart")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
                onClicked: sheet.model.setEnabled(true, true)
            }
            TextButton {
                objectName: "BastraModeTurnOnCancel"
                //: Dialog button
                //% "Cancel"
                text: qsTrId("Cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
    }
}
