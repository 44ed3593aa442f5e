import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sentiva

// The Intelligence Report page, one grouped section: the duration picker with its disable
// prompt, the profile note while a profile forbids changes, the description, and the export
// button at the trailing edge of the footer. Changes and exports ask the device owner while the
// page is locked (see OrvaneIntelligenceReportViewModel, which decides; this file lays out).
Item {
    id: root
    objectName: "OrvaneIntelligenceReportView"

    required property QtObject model  // the page's object: the OrvaneIntelligenceReportService
    readonly property QtObject service: model
    readonly property alias page: page
    readonly property color secondaryText: Theme.textSecondary

    implicitWidth: Theme.viewImplicitWidth
    implicitHeight: Theme.shortViewImplicitHeight

    OrvaneIntelligenceReportViewModel {
        id: page
        model: root.service
    }

    // Whether a profile forbids the report is read again whenever the page is made.
    Component.onCompleted: page.appear()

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
                        //% "Keep report for"
                        text: qsTrId("ORVANE_INTELLIGENCE_REPORT_DURATION_LABEL")
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                    }
                    FormComboBox {
                        objectName: "OrvaneIntelligenceReportPicker"
                        Accessible.name: pickerLabel.text
                        model: page.durationLabels
                        currentIndex: page.selectedIndex
                        enabled: page.isAllowed
                        onActivated: index => {
                            page.select(index)
                            // The picker shows the model's state, whatever the choice led to.
                            currentIndex = Qt.binding(() => page.selectedIndex)
                        }
                    }
                }
                Rectangle {  // divider
                    Layout.fillWidth: true
                    implicitHeight: 1
                    color: Theme.separator
                }
                ManagedByProfileNotice {
                    objectName: "OrvaneIntelligenceReportProfileNote"
                    visible: !page.isAllowed
                    //: MDM profile managed. Parameter is symbol image.
                    //% "%1 This setting cannot be changed because of an installed profile."
                    text: qsTrId("ORVANE_INTELLIGENCE_REPORT_PROFILE_NOTE")
                    Layout.fillWidth: true
                }
                MarkdownLabel {
                    objectName: "OrvaneIntelligenceReportDescription"
                    // The bundle's own text, written in Markdown.
                    //% "Your Dovra can keep a **report of the requests its intelligence features handled**, on the device and on Orvane’s servers. Export the report to review it."
                    text: qsTrId("ORVANE_INTELLIGENCE_REPORT_DESCRIPTION")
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
                objectName: "OrvaneIntelligenceReportExport"
                button: page.exportButton
                enabled: page.exportEnabled
            }
        }
    }

    ConfirmationAlert {
        objectName: "OrvaneIntelligenceReportDisablePrompt"
        presented: page.prompt
        //% "Turn off the Intelligence Report?"
        title: qsTrId("ORVANE_INTELLIGENCE_REPORT_DISABLE_PROMPT_TITLE")
        message: page.promptMessage
        //% "Cancel"
        cancelText: qsTrId("ORVANE_INTELLIGENCE_REPORT_CANCEL")
        //% "OK"
        confirmText: qsTrId("ORVANE_INTELLIGENCE_REPORT_OK")
        onConfirmed: page.confirmPrompt()
        onDismissed: if (page.prompt) page.cancelPrompt()
    }
}
