import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sentiva

// The processor-trace section: the switch that reserves or releases the trace buffer for the
// next start, its note, the row that offers a restart while the requested buffer is not the one
// in effect, and the restart alert (Return confirms, Escape cancels). `traceState` is the
// developer-tools service's ProcessorTraceState.
Card {
    id: root

    required property ProcessorTraceState traceState
    readonly property ProcessorTraceViewState viewState: sectionState

    objectName: "ProcessorTraceView"
    implicitWidth: Theme.sectionImplicitWidth
    implicitHeight: column.implicitHeight + 2 * Theme.cardPadding

    ProcessorTraceViewState {
        id: sectionState
        state: root.traceState
    }

    ColumnLayout {
        id: column
        x: Theme.cardPadding
        y: Theme.cardPadding
        width: parent.width - 2 * Theme.cardPadding
        spacing: Theme.rowSpacing

        RowLayout {
            spacing: Theme.settingSpacing
            Layout.fillWidth: true

            ColumnLayout {
                spacing: Theme.textSpacing
                Layout.fillWidth: true
                Label {
                    id: title
                    objectName: "ProcessorTraceTitle"
                    //% "Processor Trace"
                    text: qsTrId("Processor Trace")
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.bodyFontSize
                    Layout.fillWidth: true
                }
                Label {
                    objectName: "ProcessorTraceNote"
                    //% "Tracing requires reserving a small portion of your device memory."
                    text: qsTrId("Tracing requires reserving a small portion of your device memory.")
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.captionFontSize
                    color: Theme.textSecondary
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
            FormSwitch {
                objectName: "ProcessorTrace_Toggle"
                Accessible.name: title.text
                checked: sectionState.enabledStateRequested
                // The state decides: a change it puts back shows on the switch too.
                onToggled: {
                    sectionState.enabledStateRequested = checked
                    checked = Qt.binding(() => sectionState.enabledStateRequested)
                }
                Layout.alignment: Qt.AlignVCenter
            }
        }

        RowLayout {
            objectName: "ProcessorTraceRestartRow"
            visible: sectionState.showsRestartRow
            spacing: Theme.settingSpacing
            Layout.fillWidth: true

            Label {
                objectName: "ProcessorTraceRestartLabel"
                text: sectionState.restartRowLabel
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            TextButton {
                objectName: "ProcessorTraceRestartButton"
                //% "Restart"
                text: qsTrId("Restart")
                onClicked: sectionState.restart()
            }
        }
    }

    Alert {
        id: restartAlert
        objectName: "ProcessorTraceRestartAlert"
        closePolicy: Popup.NoAutoClose
        presented: sectionState.showAlert
        // Taken away with its page: as if cancelled.
        onDismissed: if (sectionState.showAlert) sectionState.cancel()
        title: sectionState.alertTitle

        footer: AlertButtons {
            TextButton {
                objectName: "ProcessorTraceRestartAlertConfirm"
                text: sectionState.alertConfirmationButtonTitle
                highlighted: true
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
                onClicked: sectionState.confirm()
            }
            TextButton {
                objectName: "ProcessorTraceRestartAlertCancel"
                //: Button, cancel action
                //% "Cancel"
                text: qsTrId("Cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                onClicked: sectionState.cancel()
            }
        }

        Shortcut {
            sequence: "Escape"
            enabled: restartAlert.opened
            onActivated: sectionState.cancel()
        }
    }
}
