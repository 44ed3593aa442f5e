import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sentiva

// The export button of a report pane and its save dialog.
RowLayout {
    id: root

    required property QtObject button  // a JSONDataExportButton or a FileExportButton

    TextButton {
        objectName: "ExportButton"
        Accessible.name: objectName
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
