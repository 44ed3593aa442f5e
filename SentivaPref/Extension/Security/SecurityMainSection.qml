import QtQuick
import Sentiva

// The security half of the main list: a section headed "Security" holding the apps section, then
// a section of the security rows, one per visible record, in the manager's order. A row opens its
// page; the Ferrolet row asks the host to switch to its settings extension instead.
Column {
    id: root

    required property QtObject list  // the MainSettingsListModel
    readonly property QtObject securityItemsManager: list.securityItemsManager
    property string scrollIdentity: "ScrollNavKey.securitySection"

    objectName: "SecuritySection"
    width: parent ? parent.width : 0
    spacing: 12

    FormSection {
        objectName: "SecurityAppsSection"
        //: Security section header
        //% "Security"
        header: qsTrId("Security")
        visible: true  // headed also while the apps section has no rows

        AppsSection {
            width: parent ? parent.width : 0
        }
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
