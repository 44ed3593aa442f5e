import QtQuick
import QtQuick.Controls
import Sentiva

// The security section of the main list: one row per security item. A row opens its page, or
// switches the host to the settings extension it stands for.
FormSection {
    id: root

    required property QtObject list  // the MainSettingsListModel
    property string scrollIdentity: "ScrollNavKey.securitySection"

    objectName: "SecuritySection"
    //% "Security"
    header: qsTrId("SECURITY_SECTION_HEADER")

    Repeater {
        model: root.list.securityItems
        delegate: FormRow {
            required property QtObject modelData
            required property int index
            objectName: modelData.title + "_Navigator"
            width: parent ? parent.width : 0
            text: modelData.title
            iconSource: modelData.iconUrl
            showsSeparator: index > 0
            onClicked: root.list.activateSecurityItem(modelData)
        }
    }
}
