import QtQuick
import QtQuick.Dialogs

// The file dialog of an export: in the user's Documents folder with the proposed file name;
// answers the presenter. ExportSaveDialog opens it.
FileDialog {
    id: dialog

    required property QtObject presenter  // a DialogFileExporterPresenter

    objectName: "ExportFileDialog"
    fileMode: FileDialog.SaveFile
    //% "JSON files (*.json)"
    nameFilters: [qsTrId("EXPORT_JSON_FILTER")]
    currentFolder: presenter.folder
    selectedFile: presenter.defaultFilename !== "" ? presenter.folder + "/" + presenter.defaultFilename : ""

    onAccepted: presenter.accept(selectedFile)
    onRejected: presenter.reject()
}
