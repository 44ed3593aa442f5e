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
            spacing: Theme.rowSpacing
            Label {
                objectName: "SystemExtensionsText"
                text: section.text
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font.pixelSize: Theme.bodyFontSize
                color: Theme.textPrimary
                Layout.fillWidth: true
                Layout.leftMargin: Theme.rowHorizontalPadding
                Layout.topMargin: Theme.cardPadding
                Layout.bottomMargin: Theme.cardPadding
            }
            TextButton {
                objectName: section.buttonName
                text: section.buttonTitle
                enabled: section.buttonEnabled
                onClicked: section.pressButton()
                Layout.rightMargin: Theme.rowHorizontalPadding
            }
        }
    }

    // ---- a save that failed (no restart is offered after it) ----
    Sheet {
        id: errorAlert
        objectName: "SystemExtensionsErrorAlert"
        parent: Overlay.overlay
        closePolicy: Popup.CloseOnEscape
        preferredWidth: Theme.alertWidth
        visible: root.manager.isPresentingRefreshError
        onClosed: root.manager.isPresentingRefreshError = false

        // The error's own words, as the platform gave them.
        title: root.manager.lastRefreshErrorDescription
        footer: AlertButtons {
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
    }

    // ---- the restart question after a save that needs one; Return and Escape choose "Not Now" ----
    Sheet {
        id: restartQuestion
        objectName: "SystemExtensionsRestartQuestion"
        parent: Overlay.overlay
        closePolicy: Popup.NoAutoClose
        preferredWidth: Theme.alertWidth
        visible: root.manager.shouldPromptForRebootAfterSave
        onClosed: root.manager.shouldPromptForRebootAfterSave = false

        //: Dialog title
        //% "A restart is required before new system extensions can be used."
        title: qsTrId("A restart is required before new system extensions can be used.")
        footer: AlertButtons {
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
        // Return presses the default, "Not Now" (Sheet); so does Escape.
        Shortcut {
            sequence: "Escape"
            enabled: restartQuestion.opened
            onActivated: section.restartLater()
        }
    }

    // ---- while the kernel extensions are saved after "Restart" ----
    Sheet {
        objectName: "SystemExtensionsProgressSheet"
        heading: contentItem.text
        parent: Overlay.overlay
        closePolicy: Popup.NoAutoClose
        visible: root.manager.shouldShowProgressSheet
        preferredWidth: Theme.alertWidth

        contentItem: Label {
            objectName: "SystemExtensionsProgressLabel"
            //: Temporary progress label
            //% "Rebuilding system extensions cache…"
            text: qsTrId("Rebuilding system extensions cache…")
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            color: Theme.textPrimary
        }
    }

    // ---- the way to lift the security setting that forbids extensions; Return and Escape choose "Not Now" ----
    Sheet {
        id: downgradeConfirmation
        objectName: "SystemExtensionsDowngradeConfirmation"
        parent: Overlay.overlay
        closePolicy: Popup.NoAutoClose
        preferredWidth: Theme.alertWidth
        visible: section.showDowngradeConfirmation
        onClosed: section.keepRunning()

        //: Dialog title
        //% "To enable system extensions, you need to modify your security settings in the Recovery environment."
        title: qsTrId("To enable system extensions, you need to modify your security settings in the Recovery environment.")
        // (The space in "Security Policy" is a no-break space.)
        contentItem: Label {
            objectName: "SystemExtensionsDowngradeMessage"
            //% "To do this, shut down your system. Then press and hold the Printa or power button to launch Kelsuna. In Kelsuna, enable kernel extensions from the Security Policy button."
            text: qsTrId("To do this, shut down your system. Then press and hold the Printa or power button to launch Kelsuna. In Kelsuna, enable kernel extensions from the Security Policy button.")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.textPrimary
        }
        footer: AlertButtons {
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
        // Return presses the default, "Not Now" (Sheet); so does Escape.
        Shortcut {
            sequence: "Escape"
            enabled: downgradeConfirmation.opened
            onActivated: section.keepRunning()
        }
    }

    MultipleExtensionsApprovalSheet {
        section: root.section
    }
}
