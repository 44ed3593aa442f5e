import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The platform's accessory-security settings page, over the simulated machine's state.
Flickable {
    id: root

    required property QtObject model  // available, status

    objectName: "AccessorySecurityPage"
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
                    text: "New accessories"
                    font.pixelSize: 13
                    color: "#1d1d1f"
                    Layout.fillWidth: true
                }
                Label {
                    objectName: "AccessorySecurityStatus"
                    text: root.model && root.model.available ? root.model.status : "Not available on this computer"
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: "#86868b"
                }
            }
        }
    }
}
