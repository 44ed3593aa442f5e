import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sentiva

// The disk-encryption page: whether the data volume is encrypted, the control that turns it on
// or off (a switch or a "Turn On…"/"Turn Off…" button, as the layout flag says), the notices that
// say why it cannot be used, the conversion row and the users warning, and on the switch layout
// the recovery-key section. `model` is the Ostrem model.
FormPage {
    id: root

    required property QtObject model

    objectName: "OstremSection"

    OstremSectionState {
        id: page
        ostrem: root.model
        shown: root.visible && root.Window.window !== null
    }
    PendingLoad {
        what: "Ostrem page"
        // Also while a reveal request waits for its answer.
        active: root.model.isSettingUpVolmar || !page.evaluated || (page.shown && root.model.enableOstrem)
    }

    component Card: FormSection {
        default property alias content: cardColumn.data
        padded: true

        ColumnLayout {
            id: cardColumn
            width: parent.width
            spacing: Theme.rowSpacing
        }
    }

    Card {
        objectName: "OstremStatusSection"

        RowLayout {
            spacing: Theme.settingSpacing
            Layout.fillWidth: true

            Image {
                source: "image://serviceicon/named/Ostrem"
                sourceSize: Qt.size(Theme.sectionIconSourceSize, Theme.sectionIconSourceSize)
                Layout.preferredWidth: Theme.sectionIconSize
                Layout.preferredHeight: Theme.sectionIconSize
                Layout.alignment: Qt.AlignTop
            }
            ColumnLayout {
                spacing: Theme.textSpacing
                Layout.fillWidth: true

                Label {
                    id: ostremTitle
                    objectName: "OstremTitle"
                    //: Label
                    //% "Ostrem"
                    text: qsTrId("Ostrem")
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.bodyFontSize
                    font.bold: true
                    Layout.fillWidth: true
                }
                Label {
                    objectName: "OstremExplanation"
                    //: Label
                    //% "Ostrem secures your data by encrypting the contents of your Dovra and locking your screen with a password."
                    text: qsTrId("Ostrem secures your data by encrypting the contents of your Dovra and locking your screen with a password.")
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.captionFontSize
                    color: Theme.textSecondary
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                ManagedByProfileNotice {
                    objectName: "OstremManagedNotice"
                    visible: root.model.isManaged
                    showsMark: false
                    Layout.fillWidth: true
                }
                ManagedByProfileNotice {
                    objectName: "OstremAutomaticLoginNotice"
                    visible: page.showsAutomaticLoginNotice
                    //: Label
                    //% "Ostrem can’t be turned on because automatic login is enabled."
                    text: qsTrId("Ostrem can’t be turned on because automatic login is enabled.")
                    Layout.fillWidth: true
                }
            }

            SmallBusyIndicator {
                objectName: "OstremSettingUp"
                visible: root.model.isSettingUpVolmar
                running: visible
                Layout.alignment: Qt.AlignVCenter
            }
            // The control of the layout shown, with its tooltip (why it cannot be used).
            ReasonTip {
                objectName: "OstremControl"
                text: page.controlTooltip
                control: page.switchLayout ? toggle : toggleButton
                visible: !root.model.isSettingUpVolmar
                implicitWidth: page.switchLayout ? toggle.implicitWidth : toggleButton.implicitWidth
                implicitHeight: page.switchLayout ? toggle.implicitHeight : toggleButton.implicitHeight
                Layout.alignment: Qt.AlignVCenter

                FormSwitch {
                    id: toggle
                    objectName: "Ostrem_Toggle"
                    Accessible.name: ostremTitle.text
                    visible: page.switchLayout
                    enabled: !page.blocked
                    checked: root.model.ostremToggleState
                    // The model decides: a cancelled or refused change shows what is stored.
                    onToggled: {
                        root.model.ostremToggleState = checked
                        checked = Qt.binding(() => root.model.ostremToggleState)
                    }
                }
                TextButton {
                    id: toggleButton
                    objectName: "Ostrem_Toggle_Button"
                    visible: !page.switchLayout
                    enabled: !page.blocked
                    text: page.toggleButtonTitle
                    onClicked: page.toggleOverEngine()
                }
            }
        }

        // The switch layout: the conversion row and the users warning.
        MigratingStatusView {
            ostrem: root.model
            visible: page.switchLayout && shown
            Layout.fillWidth: true
        }
        MultiUsersWarning {
            ostrem: root.model
            visible: page.switchLayout && shown
            Layout.fillWidth: true
        }

        // The button layout: the warning column, then the conversion row and the users warning.
        ColumnLayout {
            visible: !page.switchLayout
            spacing: Theme.controlSpacing
            Layout.fillWidth: true

            ColumnLayout {
                objectName: "OstremWarningColumn"
                spacing: Theme.controlSpacing
                Layout.fillWidth: true

                Label {
                    objectName: "OstremWarning"
                    //: Label. Last part is on its own line to put the emphasis on data loss
                    //% "WARNING: You will need your login password or a recovery key to access your data. A recovery key is automatically generated as part of this setup. If you forget both your password and recovery key, the data will be lost."
                    text: qsTrId("WARNING: You will need your login password or a recovery key to access your data. A recovery key is automatically generated as part of this setup. If you forget both your password and recovery key, the data will be lost.")
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.captionFontSize
                    color: Theme.textSecondary
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                Label {
                    objectName: "OstremDiskLine"
                    text: page.diskLine
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.captionFontSize
                    color: Theme.textSecondary
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                Label {
                    objectName: "OstremRecoveryKeyStatus"
                    visible: text.length > 0
                    text: root.model.recoveryKeyStatusText
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.captionFontSize
                    color: Theme.textSecondary
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
            MigratingStatusView {
                ostrem: root.model
                Layout.fillWidth: true
            }
            MultiUsersWarning {
                ostrem: root.model
                Layout.fillWidth: true
            }
        }
    }

    Card {
        objectName: "OstremRecoveryKeySection"
        visible: page.showsRecoveryKeySection

        ColumnLayout {
            spacing: Theme.textSpacing
            Layout.fillWidth: true
            Label {
                objectName: "OstremPasswordResetTitle"
                //: Label
                //% "Password Reset"
                text: qsTrId("Password Reset")
                textFormat: Text.PlainText
                font.bold: true
                Layout.fillWidth: true
            }
            Label {
                objectName: "OstremPasswordResetText"
                text: page.recoveryKeyHeader
                textFormat: Text.PlainText
                font.pixelSize: Theme.captionFontSize
                color: Theme.textSecondary
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Label {
                objectName: "OstremRecoveryKeyRow"
                //: Label
                //% "Recovery Key"
                text: qsTrId("Recovery Key")
                textFormat: Text.PlainText
                Layout.alignment: Qt.AlignVCenter
            }
            Item {
                Layout.fillWidth: true
            }
            TextButton {
                objectName: "OstremShowRecoveryKey"
                //: Button
                //% "Show"
                text: qsTrId("Show")
                enabled: page.showButtonEnabled
                Layout.alignment: Qt.AlignVCenter
                onClicked: page.showRecoveryKey()
            }
        }
        Label {
            objectName: "OstremRecoveryKeySectionStatus"
            visible: text.length > 0
            text: root.model.recoveryKeyStatusText
            textFormat: Text.PlainText
            font.pixelSize: Theme.captionFontSize
            color: Theme.textSecondary
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }

    // Shown while the model asks for it and the recovery-key section is on screen; closing it,
    // or the page going, clears the request.
    RecoveryKeyView {
        Presentation.presented: root.model.showRecoveryKeySheet && page.showsRecoveryKeySection && page.shown
        Presentation.onDismissed: root.model.showRecoveryKeySheet = false
        onAboutToShow: recoveryKey = root.model.recoveryKey
    }
}
