import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sentiva

// The kernel and system extensions that wait for a decision, in the apps section: one text and
// one button by the manager's mode (none while nothing waits), the error alert of a failed save,
// the restart question that follows a save, the progress sheet while the extensions cache is
// rebuilt, the shut-down confirmation and the approval sheet. Decisions live in `section`.
Column {
    id: root

    readonly property alias section: section
    readonly property QtObject manager: section.manager

    objectName: "SystemExtensionsSection"
    width: parent ? parent.width : 0

    SystemExtensionsSectionModel { id: section }

    FormSection {
        objectName: section.subSection
        visible: section.subSection !== ""

        RowLayout {
            width: parent ? parent.width : 0
            spacing: 10
            Label {
                objectName: "SystemExtensionsText"
                text: section.text
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font.pixelSize: 13
                color: "#1d1d1f"
                Layout.fillWidth: true
                Layout.leftMargin: 14
                Layout.topMargin: 12
                Layout.bottomMargin: 12
            }
            TextButton {
                objectName: section.buttonName
                Accessible.name: objectName
                text: section.buttonTitle
                enabled: section.buttonEnabled
                onClicked: section.pressButton()
                Layout.rightMargin: 10
            }
        }
    }

    // ---- a save that failed (no restart is offered after it) ----
    Dialog {
        id: errorAlert
        objectName: "SystemExtensionsErrorAlert"
        parent: Overlay.overlay
        modal: true
        closePolicy: Popup.CloseOnEscape
        anchors.centerIn: Overlay.overlay
        width: 380
        visible: root.manager.isPresentingRefreshError
        onClosed: root.manager.isPresentingRefreshError = false

        // The error's own words, as the platform gave them.
        header: Label {
            objectName: "SystemExtensionsErrorAlertTitle"
            text: root.manager.lastRefreshErrorDescription
            textFormat: Text.PlainText
            font.bold: true
            wrapMode: Text.Wrap
            padding: 16
        }
        footer: DialogButtonBox {
            TextButton {
                objectName: "SystemExtensionsErrorAlertOK"
                //: Dismiss dialog
                //% "OK"
                text: qsTrId("OK")
                highlighted: true
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
                onClicked: errorAlert.close()
            }
        }
        // "OK" is the default button: Return chooses it.
        Shortcut {
            sequences: ["Return", "Enter"]
            enabled: errorAlert.opened
            onActivated: errorAlert.close()
        }
    }

    // ---- the restart question after a save that needs one; Return and Escape choose "Not Now" ----
    Dialog {
        id: restartQuestion
        objectName: "SystemExtensionsRestartQuestion"
        parent: Overlay.overlay
        modal: true
        closePolicy: Popup.NoAutoClose
        anchors.centerIn: Overlay.overlay
        width: 380
        visible: root.manager.shouldPromptForRebootAfterSave
        onClosed: root.manager.shouldPromptForRebootAfterSave = false

        header: Label {
            //: Dialog title
            //% "A restart is required before new system extensions can be used."
            text: qsTrId("A restart is required before new system extensions can be used.")
            textFormat: Text.PlainText
            font.bold: true
            wrapMode: Text.Wrap
            padding: 16
        }
        footer: DialogButtonBox {
            TextButton {
                objectName: "SystemExtensionsRestartNotNow"
                //: Button, doesn’t reboot Dovra
                //% "Not Now"
                text: qsTrId("Not Now")
                highlighted: true
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                onClicked: section.restartLater()
            }
            TextButton {
                objectName: "SystemExtensionsRestartNow"
                //: Button, reboots Dovra
                //% "Restart"
                text: qsTrId("Restart")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
                onClicked: section.restartNow()
            }
        }
        Shortcut {
            sequences: ["Return", "Enter", "Escape"]
            enabled: restartQuestion.opened
            onActivated: section.restartLater()
        }
    }

    // ---- while the kernel extensions are saved after "Restart" ----
    Dialog {
        objectName: "SystemExtensionsProgressSheet"
        parent: Overlay.overlay
        modal: true
        closePolicy: Popup.NoAutoClose
        anchors.centerIn: Overlay.overlay
        visible: root.manager.shouldShowProgressSheet
        topPadding: 20
        bottomPadding: 20
        leftPadding: 65
        rightPadding: 65

        contentItem: Label {
            objectName: "SystemExtensionsProgressLabel"
            //: Temporary progress label
            //% "Rebuilding system extensions cache…"
            text: qsTrId("Rebuilding system extensions cache…")
            textFormat: Text.PlainText
        }
    }

    // ---- the way to lift the security setting that forbids extensions; Return and Escape choose "Not Now" ----
    Dialog {
        id: downgradeConfirmation
        objectName: "SystemExtensionsDowngradeConfirmation"
        parent: Overlay.overlay
        modal: true
        closePolicy: Popup.NoAutoClose
        anchors.centerIn: Overlay.overlay
        width: 420
        visible: section.showDowngradeConfirmation
        onClosed: section.keepRunning()

        header: Label {
            //: Dialog title
            //% "To enable system extensions, you need to modify your security settings in the Recovery environment."
            text: qsTrId("To enable system extensions, you need to modify your security settings in the Recovery environment.")
            textFormat: Text.PlainText
            font.bold: true
            wrapMode: Text.Wrap
            padding: 16
        }
        // (The space in "Security Policy" is a no-break space.)
        contentItem: Label {
            objectName: "SystemExtensionsDowngradeMessage"
            //% "To do this, shut down your system. Then press and hold the Printa or power button to launch Kelsuna. In Kelsuna, enable kernel extensions from the Security Policy button."
            text: qsTrId("To do this, shut down your system. Then press and hold the Printa or power button to launch Kelsuna. In Kelsuna, enable kernel extensions from the Security Policy button.")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            TextButton {
                objectName: "SystemExtensionsDowngradeNotNow"
                //% "Not Now"
                text: qsTrId("Not Now")
                highlighted: true
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                onClicked: section.keepRunning()
            }
            TextButton {
                objectName: "SystemExtensionsShutDown"
                //% "Shut Down"
                text: qsTrId("Shut Down")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
                onClicked: section.shutDown()
            }
        }
        Shortcut {
            sequences: ["Return", "Enter", "Escape"]
            enabled: downgradeConfirmation.opened
            onActivated: section.keepRunning()
        }
    }

    MultipleExtensionsApprovalSheet {
        section: root.section
    }
}
