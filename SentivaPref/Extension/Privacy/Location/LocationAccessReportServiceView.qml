import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sentiva

// The Location Access Report page, one grouped section: the recording-duration picker and its
// description, the export button at the trailing edge of the footer, and the two confirmations
// (turning recording off, cutting six months to seven days). The device owner authenticates when
// the page is first shown; the export is offered for the period that follows, while recording.
// `model` is the LocationAccessReportService; its report model decides, this file lays out.
Item {
    id: root
    objectName: "LocationAccessReportServiceView"

    required property QtObject model  // the page's object: the LocationAccessReportService
    readonly property QtObject service: model
    readonly property QtObject report: service.viewModel
    readonly property color secondaryText: Theme.textSecondary

    implicitWidth: Theme.viewImplicitWidth
    implicitHeight: Theme.shortViewImplicitHeight

    // The recorder's state, read again whenever the page is made.
    Component.onCompleted: root.report.appear()

    DeviceOwnerAuthentication {
        id: owner
        objectName: "LocationAccessReportOwnerAuthentication"
        //% "Authenticate to export your location access report."
        reason: qsTrId("LOCATION_ACCESS_REPORT_AUTH_PROMPT")
    }

    Rectangle {  // the settings window's page background
        anchors.fill: parent
        color: Theme.pageBackground
    }

    FormPage {
        anchors.fill: parent

        FormSection {  // the section's card
            padded: true

            ColumnLayout {
                id: content
                width: parent.width
                spacing: Theme.rowSpacing

                RowLayout {
                    spacing: Theme.settingSpacing
                    Layout.fillWidth: true
                    Label {
                        id: pickerLabel
                        //: Primary Text, Control Label
                        text: qsTrId("LOCATION_ACCESS_REPORT")
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                    }
                    FormComboBox {
                        objectName: "LocationAccessReportPicker"
                        Accessible.name: pickerLabel.text
                        model: root.report.stateTitles
                        currentIndex: root.report.currentIndex
                        onActivated: index => root.report.choose(index)
                    }
                }
                Rectangle {  // divider
                    Layout.fillWidth: true
                    implicitHeight: 1
                    color: Theme.separator
                }
                MarkdownLabel {
                    objectName: "LocationAccessReportDescription"
                    // The bundle's own texts, written in Markdown.
                    text: root.report.isOn
                          //% "Your Dovra keeps a **record of which apps and services used your location**. You can export it to review it."
                          ? qsTrId("LOCATION_ACCESS_REPORT_DESCRIPTION_ON")
                          //% "Turn on the report to keep a **record of which apps and services use your location** on this Dovra."
                          : qsTrId("LOCATION_ACCESS_REPORT_DESCRIPTION_OFF")
                    font.pixelSize: Theme.captionFontSize
                    color: root.secondaryText
                    Layout.fillWidth: true
                }
            }
        }

        RowLayout {  // the section's footer, a section's spacing under its card
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            JSONDataExportButtonView {
                objectName: "LocationAccessReportExport"
                button: root.service.exportButton
                enabled: owner.authenticated && root.report.isOn
            }
        }
    }

    ConfirmationAlert {
        objectName: "LocationAccessReportStopAlert"
        presented: root.report.presentStopRecordingAlert
        //% "Turn off the Location Access Report?"
        title: qsTrId("LOCATION_ACCESS_REPORT_PROMPT_TITLE")
        //% "Your Dovra stops recording which apps and services use your location, and the record kept so far is deleted."
        message: qsTrId("LOCATION_ACCESS_REPORT_PROMPT_DESCRIPTION")
        //% "Cancel"
        cancelText: qsTrId("LOCATION_ACCESS_REPORT_CANCEL_BUTTON")
        //% "Turn Off"
        confirmText: qsTrId("LOCATION_ACCESS_REPORT_PROMPT_TURNOFF_BUTTON")
        onConfirmed: root.report.stopRecording()
        onDismissed: root.report.presentStopRecordingAlert = false
    }

    ConfirmationAlert {
        objectName: "LocationAccessReportChangeAlert"
        presented: root.report.presentChangeDurationReportAlert
        //% "Keep only seven days?"
        title: qsTrId("LOCATION_ACCESS_REPORT_CHANGE_PROMPT_TITLE")
        //% "Location access older than seven days is deleted from the record."
        message: qsTrId("LOCATION_ACCESS_REPORT_CHANGE_PROMPT_MESSAGE")
        cancelText: qsTrId("LOCATION_ACCESS_REPORT_CANCEL_BUTTON")
        //% "Change to 7 Days"
        confirmText: qsTrId("LOCATION_ACCESS_REPORT_CHANGE_DURATION_BUTTON")
        onConfirmed: root.report.changeDurationToSevenDays()
        onDismissed: root.report.presentChangeDurationReportAlert = false
    }
}
