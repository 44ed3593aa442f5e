import QtQuick
import QtQuick.Controls
import Sentiva

// The export button of a report pane and its save sheet. The sheet's holder takes no room: the
// view is as wide as its button.
Item {
    id: root

    required property QtObject button  // a JSONDataExportButton or a FileExportButton

    implicitWidth: exportButton.implicitWidth
    implicitHeight: exportButton.implicitHeight

    TextButton {
        id: exportButton
        objectName: "ExportButton"
        anchors.fill: parent
        text: root.button.label
        enabled: !root.button.busy
        onClicked: root.button.press()
    }

    Loader {
        active: root.button.presenter.hasOwnProperty("active")
        sourceComponent: ExportSaveDialog {
            presenter: root.button.presenter
        }
    }
}
