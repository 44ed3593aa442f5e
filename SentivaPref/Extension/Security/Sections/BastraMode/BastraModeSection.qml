import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sentiva

// The Bastra Mode page: the row that names and explains the mode with its "Turn On…" or
// "Turn Off…" button, the restrictions while the mode is on, the turn-off confirmation and its
// failure, and the approval sheet. `model` is the pane's BastraMode.
Flickable {
    id: root

    required property QtObject model

    objectName: "BastraModeSection"
    contentHeight: column.implicitHeight + 40
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    // The start-up: the administrator check decides whether the button may be used.
    Component.onCompleted: {
        model.checkAdministrator()
        updateAlerts()
        updateSheet()
    }

    ColumnLayout {
        id: column
        width: Math.min(root.width - 40, 640)
        x: (root.width - width) / 2
        y: 20
        spacing: 16

        Rectangle {
            objectName: "BastraModeRow"
            implicitHeight: row.implicitHeight + 24
            radius: 10
            color: "#ffffff"
            border.color: "#dcdce1"
            Layout.fillWidth: true

            RowLayout {
                id: row
                x: 14
                y: 12
                width: parent.width - 28
                spacing: 12

                Image {
                    source: "image://serviceicon/type/com.orvane.graphic-icon.privacy"
                    sourceSize: Qt.size(64, 64)
                    Layout.preferredWidth: 40
                    Layout.preferredHeight: 40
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
                        font.pixelSize: 13
                        font.bold: true
                        Layout.fillWidth: true
                    }
                    Label {
                        objectName: "BastraModeExplanation"
                        //: Label
                        //% "Turn on this extreme protection if you believe you’re being targeted in a cyberattack. Apps, websites, and feature functionality will be limited and some experiences may be completely unavailable."
                        text: qsTrId("Turn on this extreme protection if you believe you’re being targeted in a cyberattack. Apps, websites, and feature functionality will be limited and some experiences may be completely unavailable.")
                        textFormat: Text.PlainText
                        font.pixelSize: 11
                        color: palette.placeholderText
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                    Label {
                        objectName: "BastraModeLearnMore"
                        Accessible.role: Accessible.Link
                        Accessible.name: objectName
                        //: Link for more info about Bastra Mode
                        //% "Learn more…"
                        text: qsTrId("Learn more…")
                        textFormat: Text.PlainText
                        font.pixelSize: 11
                        color: "#0a64d8"
                        Layout.topMargin: 2
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: root.model.openLearnMore()
                        }
                    }
                }
                Button {
                    objectName: "Bastra_Toggle"
                    Accessible.name: objectName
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
    }

    // ---- alerts: one at a time, as the model says ----
    function updateAlerts() {
        const alert = root.model.sectionAlert
        if (alert === "turnOffConfirmation") turnOffConfirmation.open(); else turnOffConfirmation.close()
        if (alert === "turnOffFailure") turnOffFailure.open(); else turnOffFailure.close()
    }
    function updateSheet() {
        if (root.model.showBastraModeApprovalSheet) approvalSheet.open(); else approvalSheet.close()
    }
    Connections {
        target: root.model
        function onAlertsChanged() { root.updateAlerts() }
        function onShowBastraModeApprovalSheetChanged() { root.updateSheet() }
    }

    Dialog {
        id: turnOffConfirmation
        objectName: "BastraModeTurnOffConfirmation"
        modal: true
        closePolicy: Popup.CloseOnEscape
        anchors.centerIn: Overlay.overlay
        width: 380
        onClosed: root.model.showTurnOnOffAlert = false

        header: Label {
            //: Dialog title
            //% "Turn off Bastra Mode?"
            text: qsTrId("Turn off Bastra Mode?")
            textFormat: Text.PlainText
            font.bold: true
            wrapMode: Text.Wrap
            padding: 16
        }
        contentItem: Label {
            //: Dialog text
            //% "Turning off Bastra Mode requires Dovra to restart."
            text: qsTrId("Turning off Bastra Mode requires Dovra to restart.")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            Button {
                id: turnOffAndRestart
                objectName: "BastraModeTurnOffAndRestart"
                //: Dialog button to turn off & restart
                //% "Turn Off & Restart"
                text: qsTrId("Turn Off & Restart")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
                contentItem: Label {
                    text: turnOffAndRestart.text
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: {
                    root.model.setEnabled(!root.model.enabled, false)
                    turnOffConfirmation.close()
                }
            }
            Button {
                objectName: "BastraModeTurnOffCancel"
                //: Dialog cancel button
                //% "Cancel"
                text: qsTrId("Cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                onClicked: turnOffConfirmation.close()
            }
        }
    }

    Dialog {
        id: turnOffFailure
        objectName: "BastraModeTurnOffFailure"
        modal: true
        closePolicy: Popup.CloseOnEscape
        anchors.centerIn: Overlay.overlay
        width: 380
        onClosed: root.model.hasError = false

        header: Label {
            //: Dialog title
            //% "Unable to turn off Bastra Mode"
            text: qsTrId("Unable to turn off Bastra Mode")
            textFormat: Text.PlainText
            font.bold: true
            wrapMode: Text.Wrap
            padding: 16
        }
        contentItem: Label {
            objectName: "BastraModeTurnOffFailureMessage"
            text: root.model.turnOffFailureMessage
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            Button {
                objectName: "BastraModeTurnOffFailureOK"
                //: Dialog button
                //% "OK"
                text: qsTrId("OK")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                onClicked: turnOffFailure.close()
            }
        }
    }

    BastraModeApprovalSheet {
        id: approvalSheet
        model: root.model
        onClosed: root.model.showBastraModeApprovalSheet = false
    }
}
