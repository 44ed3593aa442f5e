import QtQuick
import Sentiva

// The security half of the main list: the apps section headed "Security", then a section of the
// security rows, one per visible record, in the manager's order. A row opens its page; the
// Ferrolet row asks the host to switch to its settings extension instead.
Column {
    id: root

    required property QtObject list  // the MainSettingsListModel
    readonly property QtObject securityItemsManager: list.securityItemsManager
    property string scrollIdentity: "ScrollNavKey.securitySection"

    objectName: "SecuritySection"
    width: parent ? parent.width : 0
    spacing: Theme.sectionSpacing

    // Re-reads the last blocked item while the section lives.
    ClockTimer {
        id: lastDeniedAppTimer
        interval: 300 * 1000
        repeat: true
    }

    AppsSection {
        objectName: "SecurityAppsSection"
        //: Security section header
        //% "Security"
        header: qsTrId("Security")
        lastDeniedAppTimer: lastDeniedAppTimer
    }

    FormSection {
        objectName: "SecurityItemsSection"

        Repeater {
            model: root.securityItemsManager ? root.securityItemsManager.items : []
            delegate: SecurityItemRow {
                required property QtObject modelData
                required property int index
                item: modelData
                visible: modelData.visible
                width: parent ? parent.width : 0
                showsSeparator: index > 0
                onClicked: root.list.activateSecurityItem(modelData)
            }
        }
    }
}
