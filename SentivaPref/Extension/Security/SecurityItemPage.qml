import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The page of a security row: its icon and title over a grouped form.
Flickable {
    id: root

    required property QtObject model  // a SecurityItem

    objectName: "SecurityItemPage"
    contentHeight: column.implicitHeight + 40
    clip: true

    ColumnLayout {
        id: column
        width: Math.min(root.width - 40, 640)
        x: (root.width - width) / 2
        y: 20
        spacing: 12

        Image {
            source: root.model.iconUrl
            sourceSize: Qt.size(128, 128)
            Layout.preferredWidth: 64
            Layout.preferredHeight: 64
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            objectName: "SecurityItemPageTitle"
            text: root.model.title
            textFormat: Text.PlainText
            font.pixelSize: 20
            font.bold: true
            Layout.alignment: Qt.AlignHCenter
        }
    }
}
