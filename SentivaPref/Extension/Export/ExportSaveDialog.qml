import QtQuick
import Sentiva

// The save sheet of an export button: opens while its presenter asks. The sheet is loaded apart,
// so that a sheet that cannot be made (a module of it missing) or cannot be shown fails the
// export, with the reason logged and the button enabled again, instead of leaving the button
// waiting for an answer that never comes.
Item {
    id: root

    required property QtObject presenter  // a DialogFileExporterPresenter

    // The sheet goes with this view: taken away while it is up (its page went), the export is
    // answered as cancelled.
    Component.onCompleted: root.presenter.attachView(root)
    Component.onDestruction: if (root.presenter) root.presenter.detachView(root)

    Loader {
        id: loader
        Component.onCompleted: setSource("ExportSaveSheet.qml", { presenter: root.presenter })
    }

    Connections {
        target: root.presenter
        function onActiveChanged() {
            if (!root.presenter.active)
                return
            if (loader.status !== Loader.Ready || !loader.item) {
                //% "The save dialog could not be shown."
                root.presenter.fail(qsTrId("EXPORT_SAVE_DIALOG_UNAVAILABLE"))
                return
            }
            // The sheet opens while its view stands; one that stays shut (the page is covered or
            // going) takes no name: the export is cancelled.
            Qt.callLater(root.cancelUnlessShown)
        }
    }
    function cancelUnlessShown() {
        if (root.presenter.active && !(loader.item && loader.item.visible))
            root.presenter.reject()
    }
}
