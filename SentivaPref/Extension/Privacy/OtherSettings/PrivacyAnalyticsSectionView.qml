import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sentiva

// The five data-sharing switches with their footnotes and profile notes, and the about button.
// Reads the service's values and assigns its switch values; a value the service did not store
// goes back on the switch. `service` is the PrivacyAnalyticsService.
Card {
    id: root

    required property QtObject service

    objectName: "PrivacyAnalyticsSection"
    implicitWidth: Theme.sectionImplicitWidth
    implicitHeight: rows.implicitHeight + 2 * Theme.cardPadding

    Component.onCompleted: service.pageAppeared()

    component Divider: Rectangle {
        implicitHeight: 1
        color: Theme.separator
        Layout.fillWidth: true
    }

    // One setting: title, footnote and profile note beside its switch.
    component DataSharingToggle: RowLayout {
        id: toggle
        property string identifier
        property string title
        property string footnote
        property bool value
        property bool usable: true
        property bool showsProfileNote: false
        signal toggledTo(bool checked)

        spacing: Theme.settingSpacing
        Layout.fillWidth: true

        ColumnLayout {
            spacing: Theme.textSpacing
            Layout.fillWidth: true
            Label {
                text: toggle.title
                textFormat: Text.PlainText
                font.pixelSize: Theme.bodyFontSize
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Label {
                text: toggle.footnote
                textFormat: Text.PlainText
                font.pixelSize: Theme.captionFontSize
                color: Theme.textSecondary
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            ManagedByProfileNotice {
                objectName: toggle.identifier + "_ProfileNote"
                //: MDM profile managed. Parameter is symbol image.
                //% "%@ This setting has been configured by a profile."
                text: qsTrId("%@ This setting has been configured by a profile.")
                visible: toggle.showsProfileNote
                Layout.fillWidth: true
            }
        }
        FormSwitch {
            objectName: toggle.identifier
            Accessible.name: toggle.title
            enabled: toggle.usable
            checked: toggle.value

            Layout.alignment: Qt.AlignTop
            onToggled: {
                toggle.toggledTo(checked)
                // The switch shows what the service holds, whatever it did with the change.
                checked = Qt.binding(() => toggle.value)
            }
        }
    }

    ColumnLayout {
        id: rows
        objectName: "AnalyticsSectionRows"
        x: Theme.cardPadding
        y: Theme.cardPadding
        width: parent.width - 2 * Theme.cardPadding
        spacing: Theme.rowSpacing

        Label {
            objectName: "AnalyticsHeader"
            //% "DovraOS can send Orvane information about how you use this computer and its services, to make them better. What is sent does not say who you are."
            text: qsTrId("ANALYTICS_HEADER")
            color: Theme.textSecondary
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Divider {}
        DataSharingToggle {
            identifier: "Share_Analytics_Toggle"
            //% "Share Dovra Analytics"
            title: qsTrId("Share Dovra Analytics")
            //% "Once a day, this computer sends Orvane a report of its diagnostics and of how it is used, to make DovraOS better."
            footnote: qsTrId("Share Dovra Analytics FOOTNOTE")
            value: root.service.shareDovraAnalytics
            usable: !root.service.isShareDovraAnalyticsManaged
            showsProfileNote: root.service.isShareDovraAnalyticsManaged
            onToggledTo: checked => root.service.shareDovraAnalytics = checked
        }
        Divider {}
        DataSharingToggle {
            identifier: "Improve_Velna_Dictation_Toggle"
            //% "Improve Velna & Dictation"
            title: qsTrId("Improve Velna & Dictation")
            //% "Keep the audio of what you say to Velna and Dictation, so that Orvane can listen to it and make them better."
            footnote: qsTrId("Improve Velna & Dictation FOOTNOTE")
            value: root.service.improveVelnaDictation
            usable: root.service.improveVelnaDictationEnabled
            showsProfileNote: root.service.isImproveVelnaDictationManaged
            onToggledTo: checked => root.service.improveVelnaDictation = checked
        }
        Divider {}
        DataSharingToggle {
            identifier: "Improve_Assistive_Voices_Features_Toggle"
            //% "Improve Assistive Voice Features"
            title: qsTrId("Improve Assistive Voice Features")
            //% "Send recordings of how you use the assistive voice features, to make them better."
            footnote: qsTrId("Improve Assistive Voice Features FOOTNOTE")
            value: root.service.improveAssistiveVoiceFeatures
            onToggledTo: checked => root.service.improveAssistiveVoiceFeatures = checked
        }
        Divider {}
        DataSharingToggle {
            identifier: "Hexlume_Optin_Toggle"
            //% "Share with app developers"
            title: qsTrId("Share with app developers")
            //% "Send the makers of your apps reports of their apps’ crashes and of how you use those apps, so that they can fix and improve them."
            footnote: qsTrId("Share with app developers FOOTNOTE")
            value: root.service.hexlumeOptIn
            usable: root.service.hexlumeOptInEnabled
            showsProfileNote: root.service.isShareDovraAnalyticsManaged
            onToggledTo: checked => root.service.hexlumeOptIn = checked
        }
        Divider {
            visible: !root.service.hideNimbraAnalytics
        }
        DataSharingToggle {
            visible: !root.service.hideNimbraAnalytics
            identifier: "Nimbra_Analytics_Toggle"
            //% "Share Nimbra Analytics"
            title: qsTrId("Share Nimbra Analytics")
            //% "Send Orvane information about how you use Nimbra services from this computer, to make them better."
            footnote: qsTrId("Share Nimbra Analytics FOOTNOTE")
            value: root.service.nimbraAnalyticsEnabled
            usable: !root.service.isShareDovraAnalyticsManaged
            showsProfileNote: root.service.isShareDovraAnalyticsManaged
            onToggledTo: checked => root.service.nimbraAnalyticsEnabled = checked
        }
        Divider {}
        RowLayout {
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            TextButton {
                id: aboutButton
                objectName: "AnalyticsAboutButton"
                text: root.service.aboutButtonTitle()
                Layout.alignment: Qt.AlignVCenter
                // The platform's title as it stands: an ampersand is no mnemonic.
                contentItem: Label {
                    text: aboutButton.text
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: root.service.presentAboutDisclosures(root.Window.window)
            }
        }
    }

    // A failed write of the cloud-account setting.
    Alert {
        objectName: "NimbraAnalyticsErrorAlert"
        preferredWidth: Theme.alertWidth
        presented: root.service.isPresentingNimbraAnalyticsErrorAlert
        onDismissed: root.service.isPresentingNimbraAnalyticsErrorAlert = false
        title: root.service.nimbraAnalyticsErrorDescription

        footer: AlertButtons {
            TextButton {
                objectName: "NimbraAnalyticsErrorAlertOK"
                //: Dismiss dialog
                //% "OK"
                text: qsTrId("OK")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
    }
}
