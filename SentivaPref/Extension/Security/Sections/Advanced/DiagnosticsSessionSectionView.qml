import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sentiva

// The diagnostics-session section: what the platform's diagnostics session offers, with its
// action. Empty for the statuses that offer nothing. `session` is a DiagnosticsSession.
Item {
    id: root

    required property QtObject session
    property bool presentDiagnosticsModeRestartAlert: false

    objectName: "DiagnosticsSessionSection"
    visible: session.isDiagnosticsSectionVisible
    implicitWidth: Theme.sectionImplicitWidth
    implicitHeight: visible ? card.implicitHeight : 0

    Card {
        id: card
        width: root.width
        implicitHeight: content.implicitHeight + 2 * Theme.cardPadding

        ColumnLayout {
            id: content
            x: Theme.cardPadding
            y: Theme.cardPadding
            width: parent.width - 2 * Theme.cardPadding
            spacing: Theme.smallSpacing

            RowLayout {
                Layout.fillWidth: true
                Label {
                    objectName: "DiagnosticsSessionTitle"
                    text: qsTrId("DIAGNOSTICS")
                    font.pixelSize: Theme.bodyFontSize
                    Layout.alignment: Qt.AlignVCenter
                }
                Item { Layout.fillWidth: true }
                TextButton {
                    objectName: "DiagnosticsSessionButton"
                    visible: root.session.diagnosticsButtonKey !== ""
                    text: visible ? qsTrId(root.session.diagnosticsButtonKey) : ""
                    Layout.alignment: Qt.AlignVCenter
                    onClicked: {
                        if (root.session.pressButton())
                            root.presentDiagnosticsModeRestartAlert = true
                    }
                }
            }
            Label {
                objectName: "DiagnosticsSessionFootnote"
                visible: root.session.diagnosticsFootnoteKey !== ""
                text: visible ? qsTrId(root.session.diagnosticsFootnoteKey) : ""
                font.pixelSize: Theme.captionFontSize
                color: Theme.textSecondary
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
    }

    Alert {
        objectName: "DiagnosticsModeRestartAlert"
        presented: root.presentDiagnosticsModeRestartAlert
        onDismissed: root.presentDiagnosticsModeRestartAlert = false
        title: qsTrId("DIAGNOSTICS_MODE_ALERT_TITLE")
        message: qsTrId("DIAGNOSTICS_MODE_ALERT_MESSAGE")

        // The title beside the diagnostics mode's icon.
        header: RowLayout {
            spacing: Theme.rowSpacing
            Image {
                visible: root.session.diagnosticsModeIconUrl !== ""
                source: root.session.diagnosticsModeIconUrl
                sourceSize: Qt.size(Theme.sectionIconSourceSize, Theme.sectionIconSourceSize)
                Layout.preferredWidth: Theme.sectionIconSize
                Layout.preferredHeight: Theme.sectionIconSize
                Layout.leftMargin: Theme.dialogPadding
                Layout.topMargin: Theme.dialogPadding
            }
            Label {
                objectName: "DiagnosticsModeRestartAlertTitle"
                text: qsTrId("DIAGNOSTICS_MODE_ALERT_TITLE")
                textFormat: Text.PlainText
                font.bold: true
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                Layout.topMargin: Theme.dialogPadding
                Layout.bottomMargin: Theme.itemSpacing
                Layout.leftMargin: root.session.diagnosticsModeIconUrl !== "" ? 0 : Theme.dialogPadding
                Layout.rightMargin: Theme.dialogPadding
            }
        }
        footer: AlertButtons {
            TextButton {
                objectName: "DiagnosticsModeRestartCancel"
                text: qsTrId("CANCEL")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            TextButton {
                objectName: "DiagnosticsModeRestart"
                text: qsTrId("RESTART")
                highlighted: true
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
                onClicked: root.session.restartIntoDiagnosticsMode()
            }
        }
    }
}
