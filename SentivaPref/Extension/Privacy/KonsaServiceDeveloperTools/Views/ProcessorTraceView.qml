import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sentiva

// The processor-trace section: the switch that reserves or releases the trace buffer for the
// next start, its note, the row that offers a restart while the requested buffer is not the one
// in effect, and the restart alert (Return confirms, Escape cancels). `traceState` is the
// developer-tools service's ProcessorTraceState.
Rectangle {
    id: root

    required property ProcessorTraceState traceState
    readonly property ProcessorTraceViewState viewState: sectionState

    objectName: "ProcessorTraceView"
    implicitWidth: 480
    implicitHeight: column.implicitHeight + 24
    radius: 10
    color: "#ffffff"
    border.color: "#dcdce1"

    ProcessorTraceViewState {
        id: sectionState
        state: root.traceState
    }

    ColumnLayout {
        id: column
        x: 14
        y: 12
        width: parent.width - 28
        spacing: 10

        RowLayout {
            spacing: 12
            Layout.fillWidth: true

            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true
                Label {
                    objectName: "ProcessorTraceTitle"
                    //% "Processor Trace"
                    text: qsTrId("Processor Trace")
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    Layout.fillWidth: true
                }
                Label {
                    objectName: "ProcessorTraceNote"
                    //% "Tracing requires reserving a small portion of your device memory."
                    text: qsTrId("Tracing requires reserving a small portion of your device memory.")
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    color: palette.placeholderText
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
            Switch {
                objectName: "ProcessorTrace_Toggle"
                Accessible.name: objectName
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
            spacing: 12
            Layout.fillWidth: true

            Label {
                objectName: "ProcessorTraceRestartLabel"
                text: sectionState.restartRowLabel
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Button {
                objectName: "ProcessorTraceRestartButton"
                Accessible.name: objectName
                //% "Restart"
                text: qsTrId("Restart")
                onClicked: sectionState.restart()
            }
        }
    }

    Connections {
        target: sectionState
        function onShowAlertChanged() {
            if (sectionState.showAlert) alert.open(); else alert.close()
        }
    }

    Dialog {
        id: alert
        objectName: "ProcessorTraceRestartAlert"
        modal: true
        closePolicy: Popup.NoAutoClose
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: 380

        header: Label {
            objectName: "ProcessorTraceRestartAlertTitle"
            text: sectionState.alertTitle
            textFormat: Text.PlainText
            font.bold: true
            wrapMode: Text.Wrap
            padding: 16
        }
        footer: DialogButtonBox {
            Button {
                id: confirmButton
                objectName: "ProcessorTraceRestartAlertConfirm"
                text: sectionState.alertConfirmationButtonTitle
                highlighted: true
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
                contentItem: Label {
                    text: confirmButton.text
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: sectionState.confirm()
            }
            Button {
                objectName: "ProcessorTraceRestartAlertCancel"
                //: Button, cancel action
                //% "Cancel"
                text: qsTrId("Cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                onClicked: sectionState.cancel()
            }
        }

        Shortcut {
            sequences: ["Return", "Enter"]
            enabled: alert.opened
            onActivated: sectionState.confirm()
        }
        Shortcut {
            sequence: "Escape"
            enabled: alert.opened
            onActivated: sectionState.cancel()
        }
    }
}
