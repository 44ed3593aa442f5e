import QtQuick
import Dovra.Look

// The platform's search report of the cloud account, over the simulated machine's state.
FormPage {
    id: root

    required property QtObject model  // status: "hidden", "off", "on" or "fails"; setReportOn()

    readonly property bool offered: root.model && (root.model.status === "on" || root.model.status === "off")

    objectName: "CloudSearchReportPage"
    // The account's state as it is when the page is made.
    Component.onCompleted: root.model.refresh()

    FormSection {
        FormRow {
            id: row
            width: parent.width
            showsChevron: false
            text: "Keep a report of your cloud searches"
            trailingTextName: "CloudSearchReportStatus"
            trailingText: root.offered ? "" : "Not available for this account"
            trailing: FormSwitch {
                objectName: "CloudSearchReportSwitch"
                Accessible.name: row.text
                visible: root.offered
                checked: root.model ? root.model.status === "on" : false
                onToggled: {
                    root.model.setReportOn(checked)
                    checked = Qt.binding(() => root.model ? root.model.status === "on" : false)
                }
            }
        }
    }
}
