import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The platform's sensitive-content warning settings, over the simulated machine's state.
Flickable {
    id: root

    required property QtObject model  // featureEnabled, rowEnabled, enabled

    objectName: "SensitiveContentPage"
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
                    text: "Sensitive Content Warning"
                    font.pixelSize: 13
                    color: "#1d1d1f"
                    Layout.fillWidth: true
                }
                Switch {
                    objectName: "SensitiveContentSwitch"
                    Accessible.name: objectName
                    checked: root.model ? root.model.enabled : false
                    enabled: root.model ? root.model.featureEnabled && root.model.rowEnabled : false
                    onToggled: {
                        root.model.enabled = checked
                        // The switch shows what was stored.
                        checked = Qt.binding(() => root.model ? root.model.enabled : false)
                    }
                }
            }
        }
        Label {
            text: "Before this Dovra shows a photo or video that may contain nudity, it warns you and offers advice on what to do."
            wrapMode: Text.Wrap
            font.pixelSize: 11
            color: "#86868b"
            Layout.fillWidth: true
        }
    }
}
