import QtQuick
import QtQuick.Controls
import Dovra.Look

// The platform's sensitive-content warning settings, over the simulated machine's state.
FormPage {
    id: root

    required property QtObject model  // featureEnabled, rowEnabled, enabled

    objectName: "SensitiveContentPage"

    FormSection {
        footnote: "Before this Dovra shows a photo or video that may contain nudity, it warns you and offers advice on what to do."
        FormRow {
            id: row
            width: parent.width
            showsChevron: false
            text: "Sensitive Content Warning"
            trailing: FormSwitch {
                objectName: "SensitiveContentSwitch"
                Accessible.name: row.text
                checked: root.model ? root.model.enabled : false
                enabled: root.model ? root.model.featureEnabled && root.model.rowEnabled : false
                onToggled: {
                    root.model.enabled = checked
                    // The switch shows the change while it is written, then what was stored.
                    checked = Qt.binding(() => root.model ? root.model.enabled : false)
                }
            }
        }
    }

    Alert {
        objectName: "SensitiveContentWriteFailure"
        presented: root.model ? root.model.writeFailure !== "" : false
        onDismissed: root.model.dismissWriteFailure()
        title: "Sensitive Content Warning Was Not Changed"
        message: root.model ? root.model.writeFailure : ""

        footer: AlertButtons {
            TextButton {
                objectName: "SensitiveContentWriteFailureOK"
                text: "OK"
                highlighted: true
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
    }
}
