import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sentiva

// The Bastra Mode page: the row that names and explains the mode with its "Turn On…" or
// "Turn Off…" button, the restrictions while the mode is on, the turn-off confirmation and its
// failure, and the approval sheet. `model` is the pane's BastraMode.
FormPage {
    id: root

    required property QtObject model

    objectName: "BastraModeSection"

    // The start-up: the administrator check decides whether the button may be used.
    Component.onCompleted: model.checkAdministrator()

    Card {
        objectName: "BastraModeRow"
        implicitHeight: row.implicitHeight + 2 * Theme.cardPadding
        Layout.fillWidth: true

        RowLayout {
            id: row
            x: Theme.cardPadding
            y: Theme.cardPadding
            width: parent.width - 2 * Theme.cardPadding
            spacing: Theme.settingSpacing

            Image {
                source: "image://serviceicon/type/com.orvane.graphic-icon.privacy"
                sourceSize: Qt.size(Theme.sectionIconSourceSize, Theme.sectionIconSourceSize)
                Layout.preferredWidth: Theme.sectionIconSize
                Layout.preferredHeight: Theme.sectionIconSize
                Layout.alignment: Qt.AlignTop
            }
            ColumnLayout {
                spacing: 0
                Layout.fillWidth: true
                Label {
                    objectName: "BastraModeTitle"
                    //: Label
                    //% "Bastra Mode"
                    text: qsTrId("Bastra Mode")
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.bodyFontSize
                    font.bold: true
                    Layout.fillWidth: true
                }
                Label {
                    objectName: "BastraModeExplanation"
                    //: Label
                    //% "Turn on this extreme protection if you believe you’re being targeted in a cyberattack. Apps, websites, and feature functionality will be limited and some experiences may be completely unavailable."
                    text: qsTrId("Turn on this extreme protection if you believe you’re being targeted in a cyberattack. Apps, websites, and feature functionality will be limited and some experiences may be completely unavailable.")
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.captionFontSize
                    color: Theme.textSecondary
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                LinkText {
                    objectName: "BastraModeLearnMore"
                    wholeLink: true
                    //: Link for more info about Bastra Mode
                    //% "Learn more…"
                    text: qsTrId("Learn more…")
                    font.pixelSize: Theme.captionFontSize
                    Layout.topMargin: Theme.textSpacing
                    onActivated: root.model.openLearnMore()
                }
            }
            TextButton {
                objectName: "Bastra_Toggle"
                text: root.model.enabled
                      //: Button, disables Bastra Mode
                      //% "Turn Off…"
                      ? qsTrId("Turn Off…")
                      //: Button, enables Bastra Mode
                      //% "Turn On…"
                      : qsTrId("Turn On…")
                enabled: !root.model.isToggleDisabled
                Layout.alignment: Qt.AlignVCenter
                onClicked: root.model.toggleButtonPressed()
            }
        }
    }

    BastraModeDescriptionView {
        visible: root.model.enabled
        Layout.fillWidth: true
    }

    // ---- alerts, one at a time as the model says, and the approval sheet ----
    Alert {
        objectName: "BastraModeTurnOffConfirmation"
        presented: root.model.sectionAlert === "turnOffConfirmation"
        onDismissed: root.model.showTurnOnOffAlert = false
        //: Dialog title
        //% "Turn off Bastra Mode?"
        title: qsTrId("Turn off Bastra Mode?")
        //: Dialog text
        //% "Turning off Bastra Mode requires Dovra to restart."
        message: qsTrId("Turning off Bastra Mode requires Dovra to restart.")

        footer: AlertButtons {
            TextButton {
                objectName: "BastraModeTurnOffAndRestart"
                //: Dialog button to turn off & restart
                //% "Turn Off & Restart"
                text: qsTrId("Turn Off & Restart")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
                onClicked: root.model.setEnabled(!root.model.enabled, false)
            }
            TextButton {
                objectName: "BastraModeTurnOffCancel"
                //: Dialog cancel button
                //% "Cancel"
                text: qsTrId("Cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
    }

    Alert {
        objectName: "BastraModeTurnOffFailure"
        presented: root.model.sectionAlert === "turnOffFailure"
        onDismissed: root.model.hasError = false
        //: Dialog title
        //% "Unable to turn off Bastra Mode"
        title: qsTrId("Unable to turn off Bastra Mode")
        message: root.model.turnOffFailureMessage

        footer: AlertButtons {
            TextButton {
                objectName: "BastraModeTurnOffFailureOK"
                //: Dialog button
                //% "OK"
                text: qsTrId("OK")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
    }

    BastraModeApprovalSheet {
        model: root.model
        Presentation.presented: root.model.showBastraModeApprovalSheet
        Presentation.onDismissed: root.model.showBastraModeApprovalSheet = false
    }
}
