import QtQuick
import Sentiva

// The save dialog of an export button: opens while its presenter asks. The file dialog is
// loaded apart, so that a dialog that cannot be made (a module of it missing) or cannot be
// shown fails the export, with the reason logged and the button enabled again, instead of
// leaving the button waiting for an answer that never comes.
Item {
    id: root

    required property QtObject presenter  // a DialogFileExporterPresenter

    // The dialog goes with this view: taken away while it is up (its page went), the export is
    // answered as cancelled.
    Component.onCompleted: root.presenter.attachView(root)
    Component.onDestruction: if (root.presenter) root.presenter.detachView(root)

    Loader {
        id: loader
        Component.onCompleted: setSource("ExportFileDialog.qml", { presenter: root.presenter })
    }

    Connections {
        target: root.presenter
        function onActiveChanged() {
            if (!root.presenter.active)
                return
            const dialog = loader.status === Loader.Ready ? loader.item : null
            if (dialog) {
                dialog.parentWindow = root.Window.window  // over the pane's window
                dialog.open()
            }
            if (!dialog || !dialog.visible)
                //% "The save dialog could not be shown."
                root.presenter.fail(qsTrId("EXPORT_SAVE_DIALOG_UNAVAILABLE"))
        }
    }
}
