import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt.labs.folderlistmodel
import Sentiva

// The save sheet of an export, in the pane's own sheet frame: the name to save under (the
// proposed one, its name part selected for typing), the folder it goes in (the user's Documents
// at every opening) with what that folder holds, Cancel and Save. A file that exists is replaced
// only once the user agreed. Open while its presenter asks and the view that holds it stands;
// taken away with that view, the export is answered as cancelled.
Sheet {
    id: sheet

    required property QtObject presenter  // a DialogFileExporterPresenter

    // The folder shown; the folder list follows it.
    property url shownFolder: presenter.folder
    // Where Save puts the file, or an empty url while the name cannot be saved under.
    readonly property url place: presenter.placeFor(shownFolder, name.text)
    readonly property bool canSave: place.toString() !== "" && folders.status === FolderListModel.Ready
    property bool confirmingReplace: false

    objectName: "ExportSaveSheet"
    parent: Overlay.overlay
    height: parent ? Math.min(parent.height - 2 * Theme.pageMargin, Theme.openPanelMaximumHeight)
                   : Theme.openPanelMaximumHeight
    closePolicy: Popup.CloseOnEscape
    //% "Save Report"
    title: qsTrId("EXPORT_SAVE_SHEET_TITLE")

    Presentation.presented: presenter.active
    Presentation.onDismissed: if (sheet.presenter.active) sheet.presenter.reject()
    onRejected: if (sheet.presenter.active) sheet.presenter.reject()
    onApplied: save()

    // Every opening starts afresh: the Documents folder and the proposed name.
    onAboutToShow: {
        confirmingReplace = false
        shownFolder = presenter.folder
        name.text = presenter.defaultFilename
    }
    onOpened: {
        name.forceActiveFocus()
        const dot = name.text.lastIndexOf(".")
        name.select(0, dot > 0 ? dot : name.length)
    }

    // Saves under the name typed, asking first when a file of that name is there.
    function save() {
        if (!canSave)
            return
        const at = folders.indexOf(place)
        if (at >= 0 && folders.get(at, "fileIsDir")) {
            shownFolder = place  // a folder's name: Save opens it
            return
        }
        if (at >= 0) {
            confirmingReplace = true
            return
        }
        presenter.accept(place)
    }

    contentItem: ColumnLayout {
        spacing: Theme.contentSpacing

        RowLayout {
            spacing: Theme.itemSpacing
            Layout.fillWidth: true
            Label {
                id: nameLabel
                //: Label of the file name in an export's save sheet
                //% "Save As:"
                text: qsTrId("EXPORT_SAVE_AS")
                textFormat: Text.PlainText
                color: Theme.textPrimary
            }
            FormTextField {
                id: name
                objectName: "ExportSaveName"
                Accessible.name: nameLabel.text
                selectByMouse: true
                Layout.fillWidth: true
                onAccepted: sheet.save()
            }
        }

        RowLayout {
            spacing: Theme.itemSpacing
            Layout.fillWidth: true
            TextButton {
                objectName: "ExportSaveEnclosingFolder"
                //: Button of an export's save sheet that shows the folder around the one shown
                //% "Enclosing Folder"
                Accessible.name: qsTrId("EXPORT_SAVE_ENCLOSING_FOLDER")
                text: "\u2039"
                enabled: sheet.presenter.enclosingFolder(sheet.shownFolder).toString() !== ""
                onClicked: sheet.shownFolder = sheet.presenter.enclosingFolder(sheet.shownFolder)
            }
            Label {
                objectName: "ExportSaveFolder"
                text: sheet.presenter.displayPath(sheet.shownFolder)
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                color: Theme.textSecondary
                Layout.fillWidth: true
            }
        }

        Card {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ListView {
                id: list
                objectName: "ExportSaveEntries"
                anchors.fill: parent
                anchors.margins: 1
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                // Tab goes through the entries as drawn and brings the focused one into sight.
                FocusInView {
                    flickable: list
                }
                model: FolderListModel {
                    id: folders
                    folder: sheet.shownFolder
                    showDirsFirst: true
                    showDotAndDotDot: false
                    showHidden: false
                    sortCaseSensitive: false
                }

                // A folder opens; a JSON file gives its name, to save over it.
                delegate: ItemDelegate {
                    id: entry
                    required property string fileName
                    required property url fileUrl
                    required property bool fileIsDir
                    readonly property bool isJson: fileName.toLowerCase().endsWith(".json")

                    objectName: fileName + "_Entry"
                    width: list.width
                    height: Theme.openPanelRowHeight
                    enabled: fileIsDir || isJson
                    onClicked: {
                        if (fileIsDir)
                            sheet.shownFolder = fileUrl
                        else
                            name.text = fileName
                    }
                    contentItem: RowLayout {
                        spacing: Theme.itemSpacing
                        Label {
                            text: entry.fileName
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: entry.enabled ? Theme.textPrimary : Theme.textTertiary
                            Layout.fillWidth: true
                        }
                        Label {
                            visible: entry.fileIsDir
                            text: "\u203a"
                            color: Theme.textSecondary
                        }
                    }
                }
            }
        }
    }

    footer: AlertButtons {
        TextButton {
            objectName: "ExportSaveCancel"
            //: Button of an export's save sheet
            //% "Cancel"
            text: qsTrId("EXPORT_SAVE_CANCEL")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        // Applies, so that the sheet stays while a replace is asked about.
        TextButton {
            objectName: "ExportSaveButton"
            //: Default button of an export's save sheet
            //% "Save"
            text: qsTrId("EXPORT_SAVE_BUTTON")
            highlighted: true
            enabled: sheet.canSave
            DialogButtonBox.buttonRole: DialogButtonBox.ApplyRole
        }
    }

    ConfirmationAlert {
        objectName: "ExportReplaceAlert"
        presented: sheet.confirmingReplace
        //: Title of the question before an export replaces a file; %1 is the file's name
        //% "\u201c%1\u201d already exists. Do you want to replace it?"
        title: qsTrId("EXPORT_REPLACE_TITLE").arg(name.text)
        //: Message of the question before an export replaces a file
        //% "A file with the same name already exists in this folder. Replacing it will overwrite its current contents."
        message: qsTrId("EXPORT_REPLACE_MESSAGE")
        //% "Cancel"
        cancelText: qsTrId("EXPORT_REPLACE_CANCEL")
        //% "Replace"
        confirmText: qsTrId("EXPORT_REPLACE_BUTTON")
        onConfirmed: if (sheet.presenter.active) sheet.presenter.accept(sheet.place)
        onDismissed: sheet.confirmingReplace = false
    }
}
