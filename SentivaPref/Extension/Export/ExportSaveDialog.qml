import QtQuick
import QtQuick.Dialogs

// The save dialog of an export button: opens while its presenter asks, in the user's Documents
// folder with the proposed file name, and answers the presenter.
FileDialog {
    id: dialog

    required property QtObject presenter  // a DialogFileExporterPresenter

    fileMode: FileDialog.SaveFile
    //% "JSON files (*.json)"
    nameFilters: [qsTrId("EXPORT_JSON_FILTER")]
    currentFolder: presenter.folder
    selectedFile: presenter.defaultFilename !== "" ? presenter.folder + "/" + presenter.defaultFilename : ""

    onAccepted: presenter.accept(selectedFile)
    onRejected: presenter.reject()

    Connections {
        target: dialog.presenter
        function onActiveChanged() {
            if (dialog.presenter.active)
                dialog.open()
        }
    }
}
