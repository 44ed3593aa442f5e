import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The pane's root view.
Page {
    id: root
    objectName: "MainView"
    required property var model

    header: Label {
        objectName: "PaneTitle"
        Accessible.role: Accessible.Heading
        //% "Privacy & Security"
        text: qsTrId("PANE_TITLE")
        font.pixelSize: 20
        font.bold: true
        padding: 16
    }

    Label {
        objectName: "PrivacyTitle"
        Accessible.role: Accessible.Heading
        //% "Privacy"
        text: qsTrId("PRIVACY")
        x: 16
        font.pixelSize: 15
        font.bold: true
    }
}
