import QtQuick
import QtQuick.Controls
import Sentiva

// The export button of a report pane. The platform's save panel opens over this view's window
// while the view stands; a save that failed is said over the page, with the choice of another
// place. Once the export has ended, the focus the button had when it was pressed comes back to
// it, drawn as it was.
Item {
    id: root

    required property QtObject button  // a JSONDataExportButton or a FileExportButton

    implicitWidth: exportButton.implicitWidth
    implicitHeight: exportButton.implicitHeight

    // The panel goes with this view: taken away while it is up (its page went), the export is
    // answered as cancelled.
    Component.onCompleted: if (root.button.presenter.attachView) root.button.presenter.attachView(root)
    Component.onDestruction: if (root.button && root.button.presenter && root.button.presenter.detachView)
                                 root.button.presenter.detachView(root)

    TextButton {
        id: exportButton
        objectName: "ExportButton"
        anchors.fill: parent
        text: root.button.label
        enabled: !root.button.busy
        onClicked: {
            root.focusReturns = exportButton.activeFocus
            root.focusShown = exportButton.visualFocus
            root.button.press()
        }
    }

    // While an export runs the button is disabled and loses the focus; the panel's window takes
    // it meanwhile. It comes back once the export has ended and this window is the active one
    // again; while a failure is said, its alert has the focus and gives it back when it closes.
    property bool focusReturns: false
    property bool focusShown: false
    function returnFocus() {
        if (!focusReturns || root.button.busy || root.button.failure !== "" || !root.Window.active
                || !exportButton.visible || !exportButton.enabled)
            return
        focusReturns = false
        const reason = focusShown ? Qt.TabFocusReason : Qt.OtherFocusReason
        exportButton.forceActiveFocus(reason)
        // The window may have given it the focus already as it came active, for that reason.
        exportButton.focusReason = reason
    }
    // Later, once the window has given its own focus back as it came active again: the focus
    // given here is the one that stays, with its reason.
    Connections {
        target: root.button
        function onBusyChanged() { Qt.callLater(root.returnFocus) }
        function onFailureChanged() { Qt.callLater(root.returnFocus) }
    }
    Connections {
        target: root.Window.window
        function onActiveChanged() { Qt.callLater(root.returnFocus) }
    }

    ConfirmationAlert {
        objectName: "ExportFailedAlert"
        presented: root.button.failure !== ""
        //% "The report could not be saved."
        title: qsTrId("EXPORT_FAILED_TITLE")
        message: root.button.failure
        //% "Cancel"
        cancelText: qsTrId("EXPORT_FAILED_CANCEL")
        //% "Choose Another Place…"
        confirmText: qsTrId("EXPORT_FAILED_CHOOSE_ANOTHER_PLACE")
        onConfirmed: {
            // Another export: the focus comes back once it has ended, as after the first.
            root.focusReturns = true
            root.button.chooseAnotherPlace()
        }
        onDismissed: root.button.dismissFailure()
    }
}
