import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The platform's search report of the cloud account, over the simulated machine's state.
Flickable {
    id: root

    required property QtObject model  // status: "hidden", "off", "on" or "fails"; setReportOn()

    readonly property bool offered: root.model && (root.model.status === "on" || root.model.status === "off")

    objectName: "CloudSearchReportPage"
    // The account's state as it is when the page is made.
    Component.onCompleted: root.model.refresh()
    contentHeight: column.implicitHeight + 40
    clip: true

    ColumnLayout {
        id: column
        width: Math.min(root.width - 40, 640)
        x: (root.width - width) / 2
        y: 20
        spacing: 12

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: row.implicitHeight + 24
            radius: 10
            color: "#ffffff"
            border.color: "#dcdce1"

            RowLayout {
                id: row
                anchors.fill: parent
                anchors.margins: 12
                spacing: 10
                Label {
                    text: "Keep a report of your cloud searches"
                    font.pixelSize: 13
                    color: "#1d1d1f"
                    Layout.fillWidth: true
                }
                Switch {
                    objectName: "CloudSearchReportSwitch"
                    Accessible.name: objectName
                    visible: root.offered
                    checked: root.model ? root.model.status === "on" : false
                    onToggled: {
                        root.model.setReportOn(checked)
                        checked = Qt.binding(() => root.model ? root.model.status === "on" : false)
                    }
                }
                Label {
                    objectName: "CloudSearchReportStatus"
                    visible: !root.offered
                    text: "Not available for this account"
                    font.pixelSize: 13
                    color: "#86868b"
                }
            }
        }
    }
}
