import QtQuick
import QtQuick.Controls
import Sentiva

// The pane's root view: the main list.
Item {
    id: root
    objectName: "MainView"
    Accessible.role: Accessible.Pane
    Accessible.name: qsTrId("PANE_TITLE")
    required property var model

    MainSettingsList {
        anchors.fill: parent
        model: root.model
    }
}
