import QtQuick
import QtQuick.Layouts
import Sentiva

// The lower part of the main list's form, below the fold: sensitive content, blocked contacts,
// analysis and the reports, the security section, then the footer with the Advanced… button and
// the help link. The list makes it once its first frame is drawn.
Column {
    id: root

    required property QtObject list  // the MainSettingsListModel

    spacing: Theme.sectionSpacing

    // ---- sensitive content ----
    FormSection {
        objectName: "SensitiveContentSection"
        visible: root.list.showsSensitiveContent
        FormRow {
            objectName: "Sensitive Content Warning_Navigator"
            width: parent ? parent.width : 0
            visible: root.list.showsSensitiveContent
            scrollIdentity: root.list.nudityDetectionService ? root.list.nudityDetectionService.id : ""
            text: root.list.nudityDetectionService ? root.list.nudityDetectionService.name : ""
            iconSource: root.list.nudityDetectionService ? root.list.nudityDetectionService.icon : ""
            trailingText: root.list.nudityDetectionService ? root.list.nudityDetectionService.nudityDetectionEnabledLabel : ""
            enabled: root.list.nudityDetectionService ? root.list.nudityDetectionService.rowEnabled : false
            tooltip: root.list.sensitiveContentTooltip
            onClicked: root.list.pushServiceID(root.list.nudityDetectionService.id)
        }
    }

    // ---- blocked contacts ----
    FormSection {
        objectName: "BlocklistSection"
        visible: root.list.showsBlocklist
        Repeater {
            model: root.list.showsBlocklist ? 1 : 0
            delegate: CountServiceView {
                service: root.list.blocklistService
                list: root.list
                width: parent ? parent.width : 0
                scrollIdentity: ""  // the blocked-contacts row has no identity
            }
        }
    }

    // ---- analysis ----
    FormSection {
        objectName: "AnalysisSection"
        Repeater {
            model: root.list.privacyProvider ? root.list.privacyProvider.analysisServices : []
            delegate: FormRow {
                required property int index
                required property QtObject modelData
                objectName: modelData.name + "_Navigator"
                scrollIdentity: modelData.id
                width: parent ? parent.width : 0
                text: modelData.name
                iconSource: modelData.icon
                showsSeparator: index > 0
                onClicked: root.list.pushServiceID(modelData.id)
            }
        }
    }

    // ---- reports ----
    FormSection {
        objectName: "ReportSection"
        visible: root.list.showsReportSection
        FormRow {
            id: intelligenceRow
            objectName: root.list.orvaneIntelligenceReport ? root.list.orvaneIntelligenceReport.name + "_Navigator" : ""
            visible: root.list.showsIntelligenceReportRow
            width: parent ? parent.width : 0
            scrollIdentity: root.list.orvaneIntelligenceReport ? root.list.orvaneIntelligenceReport.id : ""
            text: root.list.orvaneIntelligenceReport ? root.list.orvaneIntelligenceReport.name : ""
            iconSource: root.list.orvaneIntelligenceReport ? root.list.orvaneIntelligenceReport.icon : ""
            trailingText: root.list.intelligenceReportState
            onClicked: root.list.pushServiceID(root.list.orvaneIntelligenceReport.id)
        }
        FormRow {
            objectName: root.list.cloudSearchReport ? root.list.cloudSearchReport.name + "_Navigator" : ""
            visible: root.list.showsCloudSearchRow
            width: parent ? parent.width : 0
            showsSeparator: intelligenceRow.visible
            scrollIdentity: root.list.cloudSearchReport ? root.list.cloudSearchReport.id : ""
            text: root.list.cloudSearchReport ? root.list.cloudSearchReport.name : ""
            iconSource: root.list.cloudSearchReport ? root.list.cloudSearchReport.icon : ""
            trailingText: root.list.cloudSearchState
            onClicked: root.list.pushServiceID(root.list.cloudSearchReport.id)
        }
    }

    // ---- location-access report ----
    FormSection {
        objectName: "LocationAccessReportSection"
        visible: root.list.showsLocationAccessReportRow
        FormRow {
            objectName: root.list.locationAccessReport ? root.list.locationAccessReport.name + "_Navigator" : ""
            visible: root.list.showsLocationAccessReportRow
            width: parent ? parent.width : 0
            scrollIdentity: root.list.locationAccessReport ? root.list.locationAccessReport.id : ""
            text: root.list.locationAccessReport ? root.list.locationAccessReport.name : ""
            iconSource: root.list.locationAccessReport ? root.list.locationAccessReport.icon : ""
            trailingText: root.list.locationAccessReportState
            trailingTextName: "LocationAccessReportState"
            onClicked: root.list.pushServiceID(root.list.locationAccessReport.id)
        }
    }

    // ---- security ----
    SecurityMainSection {
        list: root.list
    }

    // ---- footer: the Advanced… button, then the help link ----
    RowLayout {
        width: parent ? parent.width : 0
        spacing: Theme.settingSpacing
        Item {
            Layout.fillWidth: true
        }
        TextButton {
            objectName: "AdvancedButton"
            property string scrollIdentity: "ScrollNavKey.advancedButton"
            //% "Advanced…"
            text: qsTrId("Advanced…")
            onClicked: root.list.showAdvancedSheet()
        }
        // A link as a whole, which a screen reader hears as one.
        LinkText {
            objectName: "SecurityHelpLink"
            wholeLink: true
            //% "Learn more about security settings…"
            text: qsTrId("SECURITY_HELP_LINK")
            font.pixelSize: Theme.calloutFontSize
            onActivated: LinkHandler.open(root.list.securityHelpUrl)
        }
    }
}
