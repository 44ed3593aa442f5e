import QtQuick
import Dovra.Look

// The platform's accessory-security settings page, over the simulated machine's state.
FormPage {
    id: root

    required property QtObject model  // available, status

    objectName: "AccessorySecurityPage"

    FormSection {
        FormRow {
            width: parent.width
            showsChevron: false
            text: "New accessories"
            trailingTextName: "AccessorySecurityStatus"
            trailingText: root.model && root.model.available ? root.model.status : "Not available on this computer"
        }
    }
}
